// The hex information panel beside the map view: what the current hex holds, and the selection of
// its units.

#include "info/HexInfo.h"

#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Bitmap.h"
#include "common/vulm/lib/Dib.h"
#include "common/vulm/lib/Xc.h"
#include "gr/ArtLayout.h"
#include "info/HexInfoText.h"
#include "src/Ai/Control.h"
#include "src/Base/Side.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <string>


namespace {

// Terrain lines: two to a row, the even one left-aligned, the odd one right-aligned.
constexpr int LineTop = 7;
// Left and right are offsets from the text area's left edge, so a row is 112 - 9 = 103 pixels
// wide; TerrainRow builds its rectangle from them.
constexpr int LineLeft = 9;
constexpr int LineRight = 112;
constexpr int VerticalLineHeight = 13;
constexpr int HorizontalLineHeight = 14;
// Between a row's name and its value, at the least.
constexpr int TerrainRowGap = 4;
// The line the terrain starts on when "SPOTTED" takes the first row.
constexpr int SpottedLines = 2;

// The hexside diagram: the hexagon's corners and where a layer's name sits, by direction index,
// on the inner and the outer ring, around the text area's centre.
constexpr std::array<QPoint, 6> HexagonCorners = {
    {{-17, -30}, {17, -30}, {35, 0}, {17, 30}, {-17, 30}, {-35, 0}}};
// Both rings are indexed in step with the walk over the directions in DrawHexsideDiagram: entry 0
// is above the centre, and the rest follow clockwise. Reordering a ring puts names on the wrong
// sides.
constexpr std::array<QPoint, 6> InnerRing = {
    {{0, -36}, {19, -12}, {19, 12}, {0, 36}, {-19, 12}, {-19, -12}}};
constexpr std::array<QPoint, 6> OuterRing = {
    {{0, -48}, {34, -24}, {34, 24}, {0, 48}, {-34, 24}, {-34, -24}}};
// In the vertical layout the names of the Up and Down sides move this far towards the centre.
constexpr int InnerNudge = 1;
constexpr int OuterNudge = 2;
constexpr int DiagramPen = 2;
// Half the size of the rectangle a diagram name is centred in.
constexpr int NameHalfWidth = 40;
constexpr int NameHalfHeight = 9;

// Places of the upper and lower side in that same walk, which starts at DirectionUp; they must
// match the order of the rings.
constexpr int UpIndex = 0;
constexpr int DownIndex = 3;

std::unique_ptr<XcPicture> LoadPicture(const char *name)
{
    const std::string path = std::string(InfoArtFolder) + name;
    return std::make_unique<XcPicture>(path.c_str(), nullptr);
}

std::array<std::unique_ptr<XcPicture>, 3> LoadArrows(const char *direction)
{
    std::array<std::unique_ptr<XcPicture>, 3> arrows;
    // The order of these letters fixes the array: 0 is the arrow at rest, 1 the pressed one, 2 the
    // disabled one. ArrowOf picks by these numbers, and the layout code measures entry 0.
    const char *states[3] = {"U", "D", "X"};
    for (std::size_t i = 0; i < arrows.size(); ++i)
        arrows[i] = LoadPicture((std::string("Shift") + direction + states[i] + ".bmp").c_str());
    return arrows;
}

// The arrow of a kind: pressed, else enabled, else disabled.
const XcPicture *ArrowOf(const std::array<std::unique_ptr<XcPicture>, 3> &arrows, bool pressed,
                         bool enabled)
{
    // Pressed wins over enabled: a pressed arrow gives 1 either way, an enabled one at rest 0, and
    // a disabled one at rest 2.
    return arrows[pressed ? 1 : (enabled ? 0 : 2)].get();
}

// The outer ring for the road layers, for a fence along no road, and for an embankment beside
// water; the inner ring otherwise.
bool OnOuterRing(const Map &map, int x, int y, int layer, int direction)
{
    const auto carries = [&](int other) {
        return map.SideFeature(x, y, other).Contains(direction);
    };
    // This compares layer numbers, so it holds only while the road layers are numbered up to
    // LayerRail and the others come after it.
    if (layer <= LayerRail) return true;
    if (layer == LayerFence)
        return !carries(LayerTrail) && !carries(LayerRoad) && !carries(LayerPike) &&
               !carries(LayerRail);
    if (layer == LayerEmbank) return carries(LayerStream) || carries(LayerCreek);
    return false;
}

} // namespace

// The engine is borrowed and may be null: HexIsShown then answers false, and the drawing and
// filling steps that need an engine are skipped.
HexInfo::HexInfo(Control *engine, QWidget *parent)
    : QFrame(parent)
    , _engine(engine)
    , _hex(0, 0)
    , _position(HexInfoPosition::Left)
    , _tab_view(false)
    , _first_box(0)
    , _more_boxes(false)
    , _back_pressed(false)
    , _forward_pressed(false)
    , _arrows_shown(false)
    , _cursor_x(0)
    , _cursor_y(0)
    , _line_y(0)
    , _unit_box_colour(true)
    , _selection_callback(nullptr)
    , _unit_list(new QListWidget(this))
    , _name_font("Arial", PanelNameFontHeight)
    , _bold_font(XcLargeFonts() ? XCFont("Arial", PanelLargeBoldHeight, FW_BOLD)
                                : XCFont("MS Sans Serif", PanelBoldHeight, FW_BOLD))
    , _small_font("Arial", PanelNameFontHeight)
{
    XC_TRACE(TraceLevel);
    // The window's client edge.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    // The list is the store of the selection, not a control. Multiple selection lets setSelected
    // mark one line without clearing the others.
    _unit_list->setSelectionMode(QAbstractItemView::MultiSelection);
    _unit_list->hide();
    LoadPictures();
    // A Tab release lost while another application had the keyboard must not leave the tab view
    // holding the mouse.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) OnTabUp();
            });
}

HexInfo::~HexInfo()
{
    XC_TRACE(TraceLevel);
    // Members are destroyed in reverse order of declaration, so _surface goes before _dc. The
    // bitmap is therefore taken out of the device context here, while both still exist.
    if (_dc != nullptr) _dc->RestoreBitmap();
}

void HexInfo::LoadPictures()
{
    _terrain_h = LoadPicture("TerrainH.bmp");
    _terrain_v = LoadPicture("TerrainV.bmp");
    _blank_h = LoadPicture("BlankboxH.bmp");
    _blank_v = LoadPicture("BlankboxV.bmp");
    _unit_box = LoadPicture("Unitbox.bmp");
    _leader_box = LoadPicture("Leaderbox.bmp");
    _unit_name = LoadPicture("Unitname.bmp");
    _shift_up = LoadArrows("Up");
    _shift_down = LoadArrows("Down");
    _shift_left = LoadArrows("Left");
    _shift_right = LoadArrows("Right");
    const Dib unknown((std::string(InfoArtFolder) + "Unknown.bmp").c_str());
    _unknown = std::make_unique<XCBitmap>(unknown, nullptr);
}

void HexInfo::LoadPortraits() const
{
    // The sheets are read once; later calls return here. _portraits is mutable so that const
    // drawing code can trigger the reading.
    if (_portraits != nullptr) return;
    auto portraits = std::make_unique<Portraits>();
    portraits->_units = LoadPicture("Units.bmp");
    portraits->_units_colour = LoadPicture("Units color.bmp");
    portraits->_leaders = LoadPicture("Leaders.bmp");
    portraits->_leaders_colour = LoadPicture("Leaders color.bmp");
    portraits->_anon = LoadPicture("Anon.bmp");
    portraits->_anon_colour = LoadPicture("Anon color.bmp");
    // The set is filled in a local and moved in at the end, so _portraits is either null or
    // complete, even if loading a picture throws.
    _portraits = std::move(portraits);
}

const HexInfo::Portraits &HexInfo::PortraitSheets() const
{
    LoadPortraits();
    return *_portraits;
}

bool HexInfo::IsVertical() const
{
    return _position == HexInfoPosition::Left || _position == HexInfoPosition::Right;
}

QSize HexInfo::ClientSize() const
{
    return contentsRect().size();
}

QSize HexInfo::UnitBoxSize() const
{
    // The picture is two boxes wide and two high, so one box is half of it each way: a picture of
    // 200x120 gives boxes of 100x60.
    return {PictureWidth(_unit_box) / 2, PictureHeight(_unit_box) / 2};
}

QSize HexInfo::LeaderBoxSize() const
{
    return {PictureWidth(_leader_box) / 2, PictureHeight(_leader_box) / 2};
}

QSize HexInfo::BoxSize(const Counter &counter) const
{
    // Drawing, BoxAt and BoxCentre take their sizes from here. They must agree, or clicks would
    // land on another unit than the one drawn.
    return counter.IsLeader() ? LeaderBoxSize() : UnitBoxSize();
}

// ---------------------------------------------------------------- the hex and the selection

bool HexInfo::HexIsShown() const
{
    // The null test comes first and guards the engine call. Code that reads the engine's arrays by
    // _hex relies on this answer, since a hex off the map would index outside them.
    return _engine != nullptr && _engine->IsOnMap(_hex._x, _hex._y);
}

bool HexInfo::UnitsShown() const
{
    return HexIsShown() && _engine->HexShowsUnits(_hex._x, _hex._y);
}

void HexInfo::SetHex(int column, int row)
{
    SetHexAndSelection(column, row, nullptr, 0);
}

void HexInfo::SetHexAndSelection(int column, int row, const int *positions, int count)
{
    XC_TRACE(TraceLevel);
    _hex = HexCoord(column, row);
    // The scroll position belongs to the former hex and starts over. The hex must be set before
    // the list is filled from it, and the list filled before Output draws the selection.
    _first_box = 0;
    FillUnitList(positions, count);
    Output();
}

void HexInfo::FillUnitList(const int *positions, int count)
{
    // Clearing drops the old selection along with the lines. When the units may not be shown the
    // list stays empty, so no position can be selected or reported.
    _unit_list->clear();
    if (!UnitsShown()) return;
    for (auto *node = _engine->_units[_hex._x][_hex._y].Head(); node != nullptr;
         node = node->_next) {
        const Item *item = node->_value._item;
        // A counter without an item still gets an empty line: line i of the list must stand for
        // unit i of the stack, because the selection is exchanged as positions.
        _unit_list->addItem(item == nullptr ? QString() : PanelText(item->_name));
    }
    for (int i = 0; i < count && positions != nullptr; ++i) {
        // A position outside the list yields null from item() and is skipped; a repeated one just
        // selects the same line again.
        if (QListWidgetItem *line = _unit_list->item(positions[i])) line->setSelected(true);
    }
}

std::vector<int> HexInfo::SelectedIndices(int limit) const
{
    std::vector<int> indices;
    // The lines are walked from the top, which gives ascending positions, and the walk stops once
    // the limit is reached. A limit of 0 gives an empty result.
    for (int i = 0; i < _unit_list->count() && static_cast<int>(indices.size()) < limit; ++i) {
        if (_unit_list->item(i)->isSelected()) indices.push_back(i);
    }
    return indices;
}

void HexInfo::SelectionChanged()
{
    // The panel is redrawn before the handler runs, so it already shows the new selection when the
    // callback is called.
    Output();
    if (_selection_callback != nullptr) (*_selection_callback)();
}

void HexInfo::ToggleSelectAll()
{
    XC_TRACE(TraceLevel);
    const int count = _unit_list->count();
    // The count is passed as the limit so that the default of 128 cannot cut the result short.
    // With two of three units selected all three become selected; with three of three, none. An
    // empty list changes nothing but is still reported.
    const bool all = static_cast<int>(SelectedIndices(count).size()) == count;
    for (int i = 0; i < count; ++i)
        _unit_list->item(i)->setSelected(!all);
    SelectionChanged();
}

void HexInfo::DeselectAll()
{
    XC_TRACE(TraceLevel);
    _unit_list->clearSelection();
    SelectionChanged();
}

void HexInfo::SelectUnit(int index)
{
    XC_TRACE(TraceLevel);
    // This adds to the selection and leaves the other lines alone. An index outside the list
    // selects nothing, yet the redraw and the callback still follow.
    if (QListWidgetItem *line = _unit_list->item(index)) line->setSelected(true);
    SelectionChanged();
}

// ---------------------------------------------------------------- the redraw

bool HexInfo::FitSurface()
{
    // The surface covers the client and grows with it, never shrinking, so that a panel made
    // smaller and larger again keeps one surface.
    QSize size = ClientSize().expandedTo(QSize(1, 1));
    if (_surface != nullptr) {
        if (_surface->Width() >= size.width() && _surface->Height() >= size.height()) return true;
        // Each dimension keeps the larger of the old and the new value: a surface of 300x100 and a
        // client of 200x150 give 300x150.
        size = size.expandedTo(QSize(_surface->Width(), _surface->Height()));
    }
    auto surface = std::make_unique<XCDeviceBitmap>();
    // On failure the members are untouched: the former surface, if there is one, stays selected
    // and Output gives up before drawing.
    if (!surface->Create(size.width(), size.height(), false)) {
        XC_LOG(LogToErrorLog, false, LogError, 0, "in %s(), no surface of %dx%d",
               "HexInfo::FitSurface", size.width(), size.height());
        return false;
    }
    if (_dc == nullptr) _dc = std::make_unique<XCMemoryDC>();
    // The new surface is selected before the move below destroys the old one, so the device
    // context is never left holding a bitmap that is gone.
    _dc->SelectObject(surface.get());
    _surface = std::move(surface);
    return true;
}

void HexInfo::Output()
{
    XC_TRACE(TraceLevel);
    if (!FitSurface()) return;
    XCDC *dc = _dc.get();
    dc->SetBkMode(OPAQUE);
    dc->SetTextColor(BlackColour);
    dc->SetBkColor(WhiteColour);
    dc->SetViewportOrg(0, 0);
    // The cursor is the running edge of what is drawn, along y when the boxes are stacked and
    // along x when they lie side by side. The terrain box, the unit boxes and the arrows advance
    // it, and the mouse tests later read the value left here by the last redraw.
    _cursor_x = 0;
    _cursor_y = 0;
    _arrows_shown = false;
    DrawBackground(dc);
    DrawTerrainBox(dc);
    if (UnitsShown()) {
        DrawUnitBoxes(dc);
    } else {
        // No boxes: nothing to scroll, and no arrow left pressable from the hex before.
        _first_box = 0;
        _more_boxes = false;
        if (HexIsShown() && _engine->IsInContact(_hex._x, _hex._y)) DrawAnonymousBox(dc);
    }
    // This only schedules a paint event; paintEvent then copies the finished surface to the
    // window.
    update();
}

void HexInfo::DrawBackground(XCDC *dc) const
{
    const QSize client = ClientSize();
    if (IsVertical()) {
        const int h = PictureHeight(_blank_v);
        // The test for a height above 0 keeps the loop from running for ever, since a picture of
        // height 0 would never advance y.
        for (int y = 0; h > 0 && y < client.height(); y += h)
            DrawWhole(dc, *_blank_v, 0, y);
        return;
    }
    const int w = PictureWidth(_blank_h);
    for (int x = 0; w > 0 && x < client.width(); x += w)
        DrawWhole(dc, *_blank_h, x, 0);
}

XCRect HexInfo::TerrainTextArea() const
{
    const int width = PictureWidth(_terrain_h);
    if (!IsVertical()) return {0, 0, width, PictureHeight(_terrain_h)};
    // The text area is centred across the blank strip: a strip 140 wide and a terrain picture 120
    // wide start the text at 10.
    const int left = (PictureWidth(_blank_v) - width) / 2;
    return {left, 0, left + width, PictureHeight(_terrain_v)};
}

void HexInfo::DrawTerrainBox(XCDC *dc)
{
    const XcPicture &picture = IsVertical() ? *_terrain_v : *_terrain_h;
    picture.Draw(dc,
                 {_cursor_x, _cursor_y, _cursor_x + picture.Width(), _cursor_y + picture.Height()},
                 {0, 0});
    const XCRect area = TerrainTextArea();
    // The cursor moves past the terrain picture even when no hex is shown. What comes next starts
    // there, and BoxAt and BoxCentre assume the same start.
    if (IsVertical())
        _cursor_y += picture.Height();
    else
        _cursor_x += picture.Width();
    if (!HexIsShown()) return;
    if (_tab_view)
        DrawHexsideDiagram(dc, area);
    else
        DrawTerrainLines(dc, area);
}

XCRect HexInfo::TerrainRow(const XCRect &area, int line) const
{
    const int h = IsVertical() ? VerticalLineHeight : HorizontalLineHeight;
    const int top = area._top + LineTop + (line / 2) * h;
    return {area._left + LineLeft, top, area._left + LineRight, top + h};
}

void HexInfo::DrawTerrainLine(XCDC *dc, const XCRect &area, int line, const QString &text,
                              Colour colour) const
{
    const XCRect rect = TerrainRow(area, line);
    const unsigned align = line % 2 == 0 ? DT_LEFT : DT_RIGHT;
    dc->SelectObject(Fitted(_bold_font, text, rect.Width()));
    ShadowText(dc, text, rect, align | DT_SINGLELINE | DT_NOPREFIX, colour);
}

void HexInfo::DrawTerrainRow(XCDC *dc, const XCRect &area, int line, const QString &name,
                             Colour name_colour, const QString &value, Colour value_colour) const
{
    // The line passed in must be even: the value goes to line + 1, which falls in the same row and
    // is right-aligned only then.
    DrawTerrainLine(dc, area, line, name, name_colour);
    if (value.isEmpty()) return;
    // The value takes the room the name leaves, condensed to it when wider (a pool of five
    // digits a side would otherwise run over its name).
    const XCRect rect = TerrainRow(area, line + 1);
    const int name_width = _bold_font.Metrics().horizontalAdvance(name) + 1;
    // A row of 103 pixels with a name measured at 50 leaves 103 - 51 - 4 = 48 for the value. The
    // name counts for at most the full row, because DrawTerrainLine has already condensed it to
    // that width.
    const int room = rect.Width() - std::min(name_width, rect.Width()) - TerrainRowGap;
    dc->SelectObject(Fitted(_bold_font, value, room));
    ShadowText(dc, value, rect, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX, value_colour);
}

void HexInfo::DrawTerrainLines(XCDC *dc, const XCRect &area) const
{
    const Control &engine = *_engine;
    const int x = _hex._x;
    const int y = _hex._y;
    int line = 0;
    if (engine.SpottedByEnemy(x, y) == 1) {
        DrawTerrainLine(dc, area, line, QStringLiteral("SPOTTED"), AttentionColour);
        // Skipping both halves of the first row keeps the line number even, as DrawTerrainRow
        // needs; the steps of 2 below do the same.
        line = SpottedLines;
    }
    if (engine.HasBridge(x, y)) {
        const QString strength = engine.IsHexVisible(x, y)
                                     ? QString::number(engine._bridges[x][y]._value)
                                     : QStringLiteral("??");
        DrawTerrainRow(dc, area, line, QStringLiteral("BRIDGE"), TextColour, strength, TextColour);
    } else {
        const int terrain = engine.Terrain(x, y);
        // A terrain number outside the table shows a modifier of 0% instead of reading past the
        // table.
        const int modifier = terrain >= 0 && terrain < TerrainTypeCount
                                 ? engine._pdata._terrain_combat[static_cast<std::size_t>(terrain)]
                                 : 0;
        DrawTerrainRow(dc, area, line, PanelText(engine.TerrainName(x, y)), TextColour,
                       QString::number(modifier) + '%', TextColour);
    }
    line += 2;
    DrawTerrainRow(dc, area, line, QStringLiteral("Elevation"), TextColour,
                   QString::number(engine.Elevation(x, y)) + "ft", TextColour);
    line += 2;
    // Each side's pool is masked on its own, so fog on side 0 alone gives a text such as "?/120".
    const auto pool = [&engine](int side) {
        return engine.HasFogOfWar(side)
                   ? QStringLiteral("?")
                   : QString::number(engine._artillery_ammo[static_cast<std::size_t>(side)]);
    };
    DrawTerrainRow(dc, area, line, QStringLiteral("Ammo"), TextColour, pool(0) + '/' + pool(1),
                   TextColour);
    line += 2;
    // The line is passed by reference and moves on only if an objective row is drawn, so the rows
    // below close up when there is none.
    DrawObjectiveLines(dc, area, line);
    const int source = engine._source[x][y];
    if (source != -1) {
        DrawTerrainRow(dc, area, line, QStringLiteral("Source"), TextColour,
                       QString::fromLatin1(SideName(source)), TextColour);
        line += 2;
    }
    DrawWorksLine(dc, area, line);
}

void HexInfo::DrawObjectiveLines(XCDC *dc, const XCRect &area, int &line) const
{
    const Objective &objective = _engine->_objectives[_hex._x][_hex._y];
    if (!objective.IsObjective()) return;
    int first = objective._value[0];
    int second = objective._value[1];
    // Two zero fixed values mean that the worth depends on the turn, and the values for the
    // current turn are taken instead.
    if (first == 0 && second == 0) {
        first = objective.Value(_engine->Phase::Turn(), 0);
        second = objective.Value(_engine->Phase::Turn(), 1);
    }
    const bool exit = first < 0 || second < 0;
    // An exit value is stored as its complement.
    const auto shown = [](int v) {
        // The complement lets an exit worth 0 still be told from a plain value: 0 is stored as -1
        // and 50 as -51, and -(-51) - 1 gives 50 back.
        return v < 0 ? -v - 1 : v;
    };
    QString value = objective._single == Objective::OneValue
                        ? QString::number(shown(first)) + "Pts"
                        : QString::number(shown(first)) + '/' + QString::number(shown(second));
    if (first < 0 && _engine->HasFogOfWar(objective._owner)) value = QStringLiteral("?");
    DrawTerrainRow(dc, area, line, exit ? QStringLiteral("Exit") : QStringLiteral("Objective"),
                   AttentionColour, value, AttentionColour);
    line += 2;
}

// Draws at most one row, the first case that applies: abatis, trench, mine, then the terrain's
// disruption. Works in a hex that is not visible are passed over, and the terrain's note appears
// as if they were not there.
void HexInfo::DrawWorksLine(XCDC *dc, const XCRect &area, int line) const
{
    const Control &engine = *_engine;
    const int x = _hex._x;
    const int y = _hex._y;
    const bool visible = engine.IsHexVisible(x, y);
    // A value of 0 is passed on as an empty text, which makes DrawTerrainRow draw the name alone;
    // the mine and torpedo rows use this.
    const auto pair = [&](const char *name, int value) {
        DrawTerrainRow(dc, area, line, QString::fromLatin1(name), AttentionColour,
                       value != 0 ? QString::number(value) : QString(), AttentionColour);
    };
    if (visible && engine.TestHexFlags(x, y, HexAbatis)) {
        pair("ABATIS", engine._pdata._abatis_fire);
        return;
    }
    if (visible && engine.TestHexFlags(x, y, HexTrench)) {
        pair("TRENCH", engine._pdata._trench_fire);
        return;
    }
    if (ScenarioEditorBuild && visible && engine.TestHexFlags(x, y, HexMine)) {
        pair(engine.Terrain(x, y) == TerrainWater ? "TORPEDO" : "MINE", 0);
        return;
    }
    const int terrain = engine.Terrain(x, y);
    if (terrain < 0 || terrain >= TerrainTypeCount) return;
    const int bits = engine._pdata._terrain_flags[static_cast<std::size_t>(terrain)];
    // The broadest case is tested first: the flag for all wins over the line and cavalry flags,
    // and those two together win over either alone. With none of them set the text is null and the
    // row stays empty.
    const char *text = (bits & DisruptAll) != 0 ? "All Disruption"
                       : (bits & DisruptLine) != 0 && (bits & DisruptCavalry) != 0
                           ? "Line/Cav Disrupt"
                       : (bits & DisruptLine) != 0    ? "Line Disruption"
                       : (bits & DisruptCavalry) != 0 ? "Cav Disruption"
                                                      : nullptr;
    if (text != nullptr)
        DrawTerrainLine(dc, area, line, QString::fromLatin1(text), AttentionColour);
}

void HexInfo::DrawHexsideDiagram(XCDC *dc, const XCRect &area) const
{
    const QPoint centre(area._left + area.Width() / 2, area._top + area.Height() / 2);
    std::array<QPoint, HexagonCorners.size()> corners;
    for (std::size_t i = 0; i < corners.size(); ++i)
        corners[i] = centre + HexagonCorners[i];
    dc->SelectObject(XCPen{PS_SOLID, DiagramPen, BlackColour});
    dc->SelectObject(XCBrush::Hollow());
    dc->Polygon(corners.data(), static_cast<int>(corners.size()));
    dc->SelectObject(_small_font);
    const Control &engine = *_engine;
    const int x = _hex._x;
    const int y = _hex._y;
    for (int layer = 0; layer < FeatureLayerCount; ++layer) {
        const DirectionSet sides = engine.SideFeature(x, y, layer);
        const QString name = PanelText(SideFeatureName(layer));
        int index = 0;
        // The index advances in the loop header together with the direction, so a side skipped by
        // continue still counts and the rings stay in step.
        for (DirectionSet d(DirectionUp); d.IsValid(); d.Next(), ++index) {
            if (!sides.Contains(d)) continue;
            const bool outer = OnOuterRing(engine, x, y, layer, d.Value());
            // With the centre at (60, 50), the inner name of the upper side is centred on (60,
            // 14), and the outer one on (60, 2).
            QPoint at = centre + (outer ? OuterRing : InnerRing)[static_cast<std::size_t>(index)];
            if (IsVertical() && (index == UpIndex || index == DownIndex)) {
                const int nudge = outer ? OuterNudge : InnerNudge;
                // y grows downwards, so adding moves the upper name towards the centre and
                // subtracting does so for the lower one: the inner names at 14 and 86 become 15
                // and 85.
                at.ry() += index == UpIndex ? nudge : -nudge;
            }
            ShadowText(dc, name,
                       {at.x() - NameHalfWidth, at.y() - NameHalfHeight, at.x() + NameHalfWidth,
                        at.y() + NameHalfHeight},
                       DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, TextColour);
        }
    }
    // The middle of the hexagon gets the stack's strength, unless the units are not shown or fog
    // of war covers the side holding the hex.
    if (!UnitsShown() || engine.HasFogOfWar(engine.HexSide(x, y))) return;
    ShadowText(dc, QString::number(engine.StackStrength(x, y, false)),
               {centre.x() - NameHalfWidth, centre.y() - NameHalfHeight, centre.x() + NameHalfWidth,
                centre.y() + NameHalfHeight},
               DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, TextColour);
}

void HexInfo::DrawUnitBoxes(XCDC *dc)
{
    const HexStack &stack = _engine->_units[_hex._x][_hex._y];
    std::vector<bool> selected(static_cast<std::size_t>(stack.Count()), false);
    // Marks are kept by stack position. The test drops positions beyond the stack, which would
    // otherwise write outside the vector.
    for (int i : SelectedIndices(MaxDrawnSelection))
        if (i < static_cast<int>(selected.size())) selected[static_cast<std::size_t>(i)] = true;
    const QSize client = ClientSize();
    const bool vertical = IsVertical();
    int total = 0;
    // The total covers the whole stack, also boxes scrolled out of view, to decide whether
    // scrolling is needed at all.
    for (auto *node = stack.Head(); node != nullptr; node = node->_next) {
        const QSize size = BoxSize(node->_value);
        total += vertical ? size.height() : size.width();
    }
    int reserve = vertical ? PictureHeight(_shift_up[0]) : PictureWidth(_shift_left[0]);
    // With a client 500 high and a terrain box of 100, four boxes of 90 need 360 of the 400 left:
    // no room is kept for arrows and the scroll returns to 0. Five need 450, so the arrows' room
    // is held back from the start.
    if ((vertical ? client.height() - _cursor_y : client.width() - _cursor_x) >= total) {
        reserve = 0;
        _first_box = 0;
    }
    bool drawn = false;
    bool left_over = false;
    int index = 0;
    for (auto *node = stack.Head(); node != nullptr; node = node->_next, ++index) {
        if (index < _first_box) continue;
        const Counter &counter = node->_value;
        const QSize size = BoxSize(counter);
        const bool fits = vertical ? _cursor_y + size.height() + reserve <= client.height()
                                   : _cursor_x + size.width() + reserve <= client.width();
        // Stopping at the first box that does not fit keeps the drawn boxes an unbroken run from
        // _first_box. BoxAt counts on that, so a smaller box further on must not be drawn in the
        // gap.
        if (!fits) {
            left_over = true;
            break;
        }
        if (counter.IsLeader())
            DrawLeaderBox(dc, counter, selected[static_cast<std::size_t>(index)]);
        else
            DrawUnitBox(dc, counter, selected[static_cast<std::size_t>(index)]);
        drawn = true;
    }
    if (!drawn) {
        _first_box = 0;
        _more_boxes = stack.Head() != nullptr;
        return;
    }
    _more_boxes = left_over;
    // Arrows appear as soon as there is something to scroll to on either side; DrawArrows shows
    // the one without a target as disabled.
    if (_first_box > 0 || _more_boxes) DrawArrows(dc);
}

void HexInfo::DrawArrows(XCDC *dc)
{
    _arrows_shown = true;
    const bool back = _first_box > 0;
    if (IsVertical()) {
        const XcPicture *up = ArrowOf(_shift_up, _back_pressed, back);
        DrawWhole(dc, *up, _cursor_x, _cursor_y);
        DrawWhole(dc, *ArrowOf(_shift_down, _forward_pressed, _more_boxes), _cursor_x + up->Width(),
                  _cursor_y);
        // The cursor moves past the arrows, which lie side by side here and one above the other in
        // the horizontal layout. The arrow tests, BoxAt and BoxCentre subtract the same picture
        // size to find where the boxes end.
        _cursor_y += PictureHeight(_shift_down[0]);
        return;
    }
    const XcPicture *left = ArrowOf(_shift_left, _back_pressed, back);
    DrawWhole(dc, *left, _cursor_x, _cursor_y);
    DrawWhole(dc, *ArrowOf(_shift_right, _forward_pressed, _more_boxes), _cursor_x,
              _cursor_y + left->Height());
    _cursor_x += PictureWidth(_shift_right[0]);
}

// ---------------------------------------------------------------- the window

void HexInfo::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (_surface == nullptr) return;
    // The surface holds what the panel shows: painting only copies it.
    const QRect client = contentsRect();
    const QImage &image = std::as_const(*_surface).Image();
    // The rectangle to repaint is clipped to the area inside the frame, shifted to surface
    // coordinates and clipped to the image. With a frame of 2, an event for (0, 0) to (50, 50)
    // copies 48x48 pixels from the surface's origin.
    const QRect part =
        event->rect().intersected(client).translated(-client.topLeft()).intersected(image.rect());
    if (part.isEmpty()) return;
    QPainter painter(this);
    // Source mode replaces the window's pixels instead of blending, so the image's alpha cannot
    // let the background through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(part.topLeft() + client.topLeft(), image, part);
}

void HexInfo::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The layout depends on the client size, so the boxes and arrows are worked out anew and not
    // merely copied again.
    Output();
}

QPoint HexInfo::ClientPoint(const QMouseEvent *event) const
{
    // The frame's offset is taken off, because the mouse tests work in the surface's coordinates,
    // which start inside the frame.
    return event->position().toPoint() - contentsRect().topLeft();
}

void HexInfo::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        OnLeftButtonDown(ClientPoint(event));
    else if (event->button() == Qt::RightButton)
        OnTabDown();
}

void HexInfo::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click counts as one more press.
    mousePressEvent(event);
}

void HexInfo::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        OnLeftButtonUp(ClientPoint(event));
    else if (event->button() == Qt::RightButton)
        OnTabUp();
}

void HexInfo::OnTabDown()
{
    XC_TRACE(TraceLevel);
    // Held keys repeat and the right button can join Tab, so a second press while the view is on
    // must neither grab nor redraw again.
    if (_tab_view) return;
    _tab_view = true;
    // The grab brings the button's release to the panel even when the pointer has left it. Qt lets
    // only visible widgets grab the mouse, hence the test.
    if (isVisible()) grabMouse();
    Output();
}

void HexInfo::OnTabUp()
{
    XC_TRACE(TraceLevel);
    if (!_tab_view) return;
    _tab_view = false;
    // The mouse is released only if the panel itself holds it, since OnTabDown does not grab while
    // hidden and another widget may have taken it since.
    if (QWidget::mouseGrabber() == this) releaseMouse();
    Output();
}

bool HexInfo::OnBackArrow(QPoint at) const
{
    if (IsVertical()) {
        // The cursor stands just past the arrows after DrawArrows, so their top is one arrow
        // height back: a cursor at 480 and arrows 20 high give the rows 460 to 479.
        const int top = _cursor_y - PictureHeight(_shift_down[0]);
        return at.y() >= top && at.y() < top + PictureHeight(_shift_up[0]) && at.x() >= 0 &&
               at.x() < PictureWidth(_shift_up[0]);
    }
    const int left = _cursor_x - PictureWidth(_shift_right[0]);
    return at.x() >= left && at.x() < left + PictureWidth(_shift_left[0]) && at.y() >= 0 &&
           at.y() < PictureHeight(_shift_left[0]);
}

bool HexInfo::OnForwardArrow(QPoint at) const
{
    if (IsVertical()) {
        const int top = _cursor_y - PictureHeight(_shift_down[0]);
        // The forward arrow is looked for from one width to two, while it is drawn at the back
        // arrow's width; the two pictures must therefore be equally wide. The horizontal layout
        // needs equal heights in the same way.
        const int w = PictureWidth(_shift_down[0]);
        return at.y() >= top && at.y() < top + PictureHeight(_shift_up[0]) && at.x() >= w &&
               at.x() < 2 * w;
    }
    const int left = _cursor_x - PictureWidth(_shift_right[0]);
    const int h = PictureHeight(_shift_right[0]);
    return at.x() >= left && at.x() < left + PictureWidth(_shift_left[0]) && at.y() >= h &&
           at.y() < 2 * h;
}

// The engine is read without a test here, so the caller must first make sure that UnitsShown
// holds.
int HexInfo::BoxAt(QPoint at) const
{
    const bool vertical = IsVertical();
    const int start = vertical ? PictureHeight(_terrain_v) : PictureWidth(_terrain_h);
    int end = vertical ? _cursor_y : _cursor_x;
    if (_arrows_shown)
        end -= vertical ? PictureHeight(_shift_down[0]) : PictureWidth(_shift_right[0]);
    // Only the coordinate along the stack is compared, so a click beside a narrower box still
    // counts as that box.
    const int v = vertical ? at.y() : at.x();
    if (v < start || v >= end) return -1;
    int position = start;
    int index = 0;
    for (auto *node = _engine->_units[_hex._x][_hex._y].Head(); node != nullptr;
         node = node->_next, ++index) {
        // Scrolled-out boxes take no room but are still counted. With the start at 100, boxes of
        // 90 and _first_box 2, a click at 195 passes box 2, which ends at 190, and returns 3.
        if (index < _first_box) continue;
        const QSize size = BoxSize(node->_value);
        position += vertical ? size.height() : size.width();
        if (v < position) return index;
    }
    return -1;
}

std::optional<QPoint> HexInfo::BoxCentre(int index) const
{
    // _first_box is never below 0, so this also turns away a negative index.
    if (!UnitsShown() || index < _first_box) return std::nullopt;
    // The boxes lie one after another as BoxAt counts them, up to the arrows.
    const bool vertical = IsVertical();
    int position = vertical ? PictureHeight(_terrain_v) : PictureWidth(_terrain_h);
    int end = vertical ? _cursor_y : _cursor_x;
    if (_arrows_shown)
        end -= vertical ? PictureHeight(_shift_down[0]) : PictureWidth(_shift_right[0]);
    int at = 0;
    for (auto *node = _engine->_units[_hex._x][_hex._y].Head(); node != nullptr;
         node = node->_next, ++at) {
        if (at < _first_box) continue;
        const QSize size = BoxSize(node->_value);
        const int extent = vertical ? size.height() : size.width();
        if (at == index) {
            const int middle = position + extent / 2;
            // The box counts as shown only if its middle lies before the end of the drawn boxes;
            // boxes after the last drawn one fail here.
            if (middle >= end) return std::nullopt;
            const QPoint centre =
                vertical ? QPoint(size.width() / 2, middle) : QPoint(middle, size.height() / 2);
            // This reverses ClientPoint: the frame's offset is added, so that the point can be
            // used as a mouse position in the panel.
            return centre + contentsRect().topLeft();
        }
        position += extent;
    }
    return std::nullopt;
}

void HexInfo::OnLeftButtonDown(QPoint at)
{
    XC_TRACE(TraceLevel);
    // The arrows are tried before the boxes. Pressing one only changes its picture; the scroll
    // happens on release, in OnLeftButtonUp.
    if (_first_box > 0 && OnBackArrow(at)) {
        _back_pressed = true;
        Output();
        return;
    }
    if (_more_boxes && OnForwardArrow(at)) {
        _forward_pressed = true;
        Output();
        return;
    }
    if (!UnitsShown()) return;
    const int index = BoxAt(at);
    // A miss is kept from reaching the list, and a missing line ends the click without a redraw or
    // a callback.
    QListWidgetItem *line = index < 0 ? nullptr : _unit_list->item(index);
    if (line == nullptr) return;
    line->setSelected(!line->isSelected());
    SelectionChanged();
}

void HexInfo::OnLeftButtonUp(QPoint at)
{
    XC_TRACE(TraceLevel);
    // The scroll moves by one box, and only if the button is let go over the arrow it was pressed
    // on, so dragging off cancels it. The tests must come before Output, which moves the cursor
    // they measure from.
    if (_back_pressed && OnBackArrow(at)) _first_box = std::max(0, _first_box - 1);
    if (_forward_pressed && OnForwardArrow(at)) ++_first_box;
    // Both flags are cleared before the redraw, whether or not it scrolled; otherwise an arrow
    // would be drawn as still pressed.
    _back_pressed = false;
    _forward_pressed = false;
    Output();
}
