#pragma once
// The hex information panel: a framed child window beside the map view that describes the current
// hex (terrain, elevation, ammunition, objective, supply source, works) and shows one box per unit
// or leader in it. It keeps the selection of the hex's units in a hidden multiple-selection list
// and reports every change of it through one callback. While Tab or the right button is held it
// shows the tab view: the hexside features around the hex and each unit's organisation.

#include "common/platform/Dc.h"
#include "common/platform/Gdi.h"
#include "gr/ForcesDr.h"
#include "src/Base/Misc.h"

#include <QFrame>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class Callbackk;
class Control;
class Counter;
class QListWidget;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;
class XCBitmap;
class XCMemoryDC;
class XcPicture;

// Where the panel stands beside the map view (the setting "info"). Left and right stack the boxes
// downwards, top and bottom side by side.
enum class HexInfoPosition : int {
    Left,
    Right,
    Top,
    Bottom,
};

class HexInfo : public QFrame
{
public:
    // The callback's handler reads at most this many selected positions; drawing reads more.
    static constexpr int MaxSelection = 128;
    static constexpr int MaxDrawnSelection = 256;

    // Loads the panel's pictures from "Info/" and makes the hidden list; the surface is made
    // when the panel is first drawn, the portrait sheets are read when a box first needs them.
    explicit HexInfo(Control *engine, QWidget *parent = nullptr);
    ~HexInfo() override;

    // Reads the portrait sheets now (once), so that the first box drawn need not wait for them.
    void LoadPortraits() const;

    void SetHex(int column, int row);
    // The hex with those 0-based positions selected (only when its units are shown); redraws and
    // does not call the callback.
    void SetHexAndSelection(int column, int row, const int *positions, int count);
    void ToggleSelectAll();
    void DeselectAll();
    void SelectUnit(int index);
    void SetPosition(HexInfoPosition position) { _position = position; }
    void Output();
    void OnTabDown();
    void OnTabUp();

    // The selection callback is borrowed: its owner outlives the panel or removes it first.
    void SetSelectionCallback(Callbackk *callback) { _selection_callback = callback; }
    // The setting "unitboxescolor": the coloured pictures or the plain ones; the caller redraws.
    void SetUnitBoxColour(bool on) { _unit_box_colour = on; }

    // The selected positions of the shown hex's units, ascending, at most `limit` of them.
    std::vector<int> SelectedIndices(int limit = MaxSelection) const;
    // The hidden list itself: one line per unit of the shown hex, never shown.
    const QListWidget *UnitList() const { return _unit_list; }
    // Where a click in the panel toggles the unit at that 0-based position of the shown hex: the
    // middle of its box, in the panel's own coordinates. None while the box is not shown.
    std::optional<QPoint> BoxCentre(int index) const;

    HexCoord Hex() const { return _hex; }
    HexInfoPosition Position() const { return _position; }
    bool IsVertical() const;
    bool IsTabView() const { return _tab_view; }
    int FirstShownBox() const { return _first_box; }
    bool HasMoreBoxes() const { return _more_boxes; }
    bool UnitBoxColour() const { return _unit_box_colour; }
    // The drawing surface (null before the first redraw) and the part of it the window shows.
    const XCDeviceBitmap *Surface() const { return _surface.get(); }
    QSize ClientSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // What a box shows of one counter, decided once per box.
    struct BoxFacts
    {
        const Counter *_counter = nullptr;
        int _side = -1;
        bool _selected = false;
        bool _hidden = false;   // its side is hidden by fog of war
        bool _captured = false; // an enemy unit in a hex held by effective units of the other side
        bool _in_zoc = false;   // in an enemy zone of control
    };
    // A picture sheet's three kinds of arrow: up, pressed, disabled.
    using ArrowPictures = std::array<std::unique_ptr<XcPicture>, 3>;

    // The portrait sheets, the panel's largest pictures, drawn only in the boxes of a battle's
    // units and leaders.
    struct Portraits
    {
        std::unique_ptr<XcPicture> _units;
        std::unique_ptr<XcPicture> _units_colour;
        std::unique_ptr<XcPicture> _leaders;
        std::unique_ptr<XcPicture> _leaders_colour;
        std::unique_ptr<XcPicture> _anon;
        std::unique_ptr<XcPicture> _anon_colour;
    };

    void LoadPictures();
    const Portraits &PortraitSheets() const;
    bool FitSurface();
    void FillUnitList(const int *positions, int count);
    void SelectionChanged();
    bool HexIsShown() const;
    bool UnitsShown() const;

    // The redraw's steps.
    void DrawBackground(XCDC *dc) const;
    void DrawTerrainBox(XCDC *dc);
    XCRect TerrainTextArea() const;
    void DrawTerrainLines(XCDC *dc, const XCRect &area) const;
    void DrawObjectiveLines(XCDC *dc, const XCRect &area, int &line) const;
    void DrawWorksLine(XCDC *dc, const XCRect &area, int line) const;
    // Line n of the terrain box: even lines are names, left-aligned, odd ones their values,
    // right-aligned in the same row; a line is condensed to the row when wider.
    XCRect TerrainRow(const XCRect &area, int line) const;
    void DrawTerrainLine(XCDC *dc, const XCRect &area, int line, const QString &text,
                         Colour colour) const;
    // A name and its value (none when empty) in one row, the value fitted to the room the name
    // leaves.
    void DrawTerrainRow(XCDC *dc, const XCRect &area, int line, const QString &name,
                        Colour name_colour, const QString &value, Colour value_colour) const;
    void DrawHexsideDiagram(XCDC *dc, const XCRect &area) const;
    void DrawUnitBoxes(XCDC *dc);
    void DrawArrows(XCDC *dc);
    QSize BoxSize(const Counter &counter) const;
    QSize UnitBoxSize() const;
    QSize LeaderBoxSize() const;

    // The boxes (the unit and leader boxes' own module).
    BoxFacts FactsOf(const Counter &counter, bool selected) const;
    void DrawUnitBox(XCDC *dc, const Counter &counter, bool selected);
    void DrawLeaderBox(XCDC *dc, const Counter &counter, bool selected);
    void DrawAnonymousBox(XCDC *dc);
    void DrawBoxPicture(XCDC *dc, const XcPicture *sheet, QSize box, const BoxFacts &facts) const;
    void DrawUnitView(XCDC *dc, const BoxFacts &facts, int box_width);
    void DrawUnitTabView(XCDC *dc, const BoxFacts &facts, int box_width);
    void DrawLeaderView(XCDC *dc, const BoxFacts &facts) const;
    void DrawLeaderTabView(XCDC *dc, const BoxFacts &facts, int box_width) const;
    void DrawNameStrips(XCDC *dc) const;
    void DrawTabStrips(XCDC *dc, int box_height) const;
    void DrawNameLines(XCDC *dc, const BoxFacts &facts) const;
    void DrawOrganisationLines(XCDC *dc, const Counter &counter, int box_height) const;
    void DrawFormationSymbol(XCDC *dc, const Counter &counter, QPoint at) const;
    void DrawStrengthLines(XCDC *dc, const BoxFacts &facts, int box_width);
    void DrawQualityLine(XCDC *dc, const BoxFacts &facts, int box_width);
    void DrawPhaseLine(XCDC *dc, const BoxFacts &facts, int box_width);
    void DrawFatigueLine(XCDC *dc, const BoxFacts &facts, int box_width);
    void DrawFormationState(XCDC *dc, const Counter &counter, int box_width) const;
    void DrawBanners(XCDC *dc, const BoxFacts &facts) const;
    void StatLine(XCDC *dc, const QString &text, Colour colour, int box_width);
    bool HiddenStrengthMasked(const BoxFacts &facts) const;
    QString HiddenStrengthText(const BoxFacts &facts) const;
    QString MovementText(const Counter &counter) const;

    // Mouse steps.
    void OnLeftButtonDown(QPoint at);
    void OnLeftButtonUp(QPoint at);
    bool OnBackArrow(QPoint at) const;
    bool OnForwardArrow(QPoint at) const;
    // The index of the box under the point, -1 for none.
    int BoxAt(QPoint at) const;
    QPoint ClientPoint(const QMouseEvent *event) const;

    Control *_engine;
    HexCoord _hex;
    HexInfoPosition _position;
    bool _tab_view;
    int _first_box;
    bool _more_boxes;
    bool _back_pressed;
    bool _forward_pressed;
    bool _arrows_shown;
    int _cursor_x;
    int _cursor_y;
    int _line_y;
    bool _unit_box_colour;
    Callbackk *_selection_callback;
    QListWidget *_unit_list;
    std::unique_ptr<XCMemoryDC> _dc;
    std::unique_ptr<XCDeviceBitmap> _surface;
    XCFont _name_font;
    XCFont _bold_font;
    XCFont _small_font;
    std::unique_ptr<XcPicture> _terrain_h;
    std::unique_ptr<XcPicture> _terrain_v;
    std::unique_ptr<XcPicture> _blank_h;
    std::unique_ptr<XcPicture> _blank_v;
    std::unique_ptr<XcPicture> _unit_box;
    std::unique_ptr<XcPicture> _leader_box;
    std::unique_ptr<XcPicture> _unit_name;
    mutable std::unique_ptr<Portraits> _portraits;
    ArrowPictures _shift_up;
    ArrowPictures _shift_down;
    ArrowPictures _shift_left;
    ArrowPictures _shift_right;
    std::unique_ptr<XCBitmap> _unknown;
};
