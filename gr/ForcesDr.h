#pragma once
// The layer of the map view that draws the forces at the flat levels: unit stacks with their
// counter boxes, symbols, leader letters and formation colour bars, the contact and units-present
// markers, what units build or hold in a hex (bridges, abatis, trenches, breastworks, objectives,
// supply sources, trench values), the strength and combat-modifier texts and the marks of the
// overview. It owns the display toggles of the forces and the highlight modes; the 3D layer above
// reuses its hex-feature steps.

#include "common/addons/lib/List.h"
#include "gr/MapCopy.h"

#include <QPoint>
#include <QString>

class Control;
class Counter;
class Item;

// The scenario-editor build: only there are mine and torpedo hexes named, by a letter on the map
// and a line in the hex panel. False in the program; the editor build and tests set it.
extern bool ScenarioEditorBuild;

class ForcesDraw : public MapCopy
{
public:
    // Highlight modes; the "Highlight" menu entries are 801 + mode. Any other value marks the
    // units committed to a melee attack, as no mode does.
    static constexpr int NoHighlight = -1;
    static constexpr int SpottedUnits = 0;
    static constexpr int FiredUnits = 1;
    static constexpr int MovedUnits = 2;
    static constexpr int RoutedUnits = 3;
    static constexpr int DisruptedUnits = 4;
    static constexpr int SupplyWagons = 5;
    static constexpr int NonFullStrengthUnits = 6;
    static constexpr int FixedUnits = 7;
    static constexpr int IsolatedUnits = 8;
    static constexpr int MixedUnitStacks = 9;
    static constexpr int OrganizationUnits = 10;
    static constexpr int LowAmmoUnits = 11;
    static constexpr int HighFatigueUnits = 12;
    static constexpr int DetachedUnits = 13;
    static constexpr int BatteryRange = 14;
    static constexpr int CommandedUnits = 15;

    // The view draws the engine's battle; the engine is the map of the lower layers too.
    explicit ForcesDraw(Control *engine, QWidget *parent = nullptr);
    ~ForcesDraw() override;

    // Display toggles: each stores its value and redraws the whole view.
    void SetShowUnits(bool on);
    void SetShowObjectives(bool on);
    void SetBases(bool on);
    void SetColors(bool on);
    void SetCarnage(bool on);
    void SetLeadersOnTop(bool on);
    void SetShowSupplySources(bool on);
    void SetShowTrenchValues(bool on);
    void ToggleAIOrders();
    bool ShowUnits() const { return _show_units; }
    bool ShowObjectives() const { return _show_objectives; }
    bool Bases() const { return _bases; }
    bool Colors() const { return _colors; }
    bool Carnage() const { return _carnage; }
    bool LeadersOnTop() const { return _leaders_on_top; }
    bool ShowAIOrders() const { return _ai_orders; }
    bool ShowSupplySources() const { return _supply_sources; }
    bool ShowTrenchValues() const { return _trench_values; }
    // The two settings that hold for every view: the second highlight colour, and the
    // alternative 2D unit symbols with their leader letters moved left. Each is stored for the
    // class and this view redrawn, as the other toggles are.
    void SetHighlight(bool on);
    void SetUnitSymbols(bool on);
    static bool Highlight() { return _highlight; }

    // Highlight modes.
    void ToggleHighlight(int mode);
    void HighlightOrganization(const Item *item);
    void HighlightCommanded(const List<Item *> &commanders, const List<Item *> &excluded);
    void HighlightBatteryRange(int range, int column, int row, DirectionSet facing);
    void ClearBatteryHighlight();
    void ClearHighlight();
    void RefreshPhaseHighlight();
    [[nodiscard]] bool IsHighlighted(const Counter &counter, int column, int row) const;
    // The deepest commanding item above the formation is commanded unless a deeper exclusion
    // lies between them.
    [[nodiscard]] bool IsCommanded(const Item *formation) const;
    int HighlightMode() const { return _highlight_mode; }
    const Item *HighlightedOrganization() const { return _highlighted_organization; }

    // The symbol of a counter on the symbol sheets (the unit lists use it too): leader, wagon,
    // gunboat, routed, else the arm's symbol turned to the facing ("None" as Up).
    static int SymbolCell(const Counter &counter, int zoom);
    // The colour of a formation's bar, from its name.
    static Colour FormationColor(const char *name);
    // The formation whose colour a counter's bar shows: the nearest echelon above its item, or
    // the item itself when it has none.
    static const Item *ColourFormation(const Item *item);

    // The view chain's operations.
    void DrawBackground(XCDC *dc, const XCRect &rect) override;
    bool UseAltArt() const override;
    void Startup() override;
    void RenderOverview(XCDC *dc, int w, int h) override;
    // The forces of a rectangle of hexes.
    virtual void RegionDraw(XCDC *dc, int column, int row, int columns, int rows);

    // One hex.
    [[nodiscard]] bool HexNeedsDrawing(int column, int row) const;
    void DrawHex(XCDC *dc, int column, int row);
    const Counter *TopCounter(int column, int row) const;
    // The boxes of the stack under the top counter, bottom to top; the rectangle ends at the
    // place of the last box.
    void DrawStackBelow(XCDC *dc, HexCoord hex, XCRect &rect, bool with_leader);
    void DrawCounterBox(XCDC *dc, const Counter &counter, HexCoord hex, const XCRect &rect);
    void DrawUnitCounter(XCDC *dc, HexCoord hex, const Counter &top);
    void DrawLeaderCounter(XCDC *dc, HexCoord hex, const Counter &top);
    void DrawColors(XCDC *dc, const Counter &counter, HexCoord hex, const XCRect &rect,
                    bool outline);
    // The colour bar in a counter's (or base's) rectangle at the current level, corners in order.
    XCRect ColorBar(const XCRect &rect) const;
    // Where the leader letter stands from the hex centre, by the depth of the stack under it.
    QPoint LeaderLetterOffset(int depth) const;
    // The strength label of a hex as the map shows it; empty when it shows none.
    QString StrengthText(int column, int row) const;
    // The arrow of an order between two hex centres, in the pen given.
    void DrawOrderArrow(XCDC *dc, const XCPen &pen, const Item *item, HexCoord from, HexCoord to);
    // The cell-sized square centred on the hex.
    XCRect CounterRect(int column, int row) const;
    Control *Engine() const { return _engine; }

protected:
    // A cell of the level's symbol sheet into a rectangle; nothing without the sheet.
    void DrawSymbol(XCDC *dc, int cell, const XCRect &rect) const;
    // The first steps of a hex, shared with the 3D layer: bridge, abatis, trench, mine letter.
    void DrawHexFeatures(XCDC *dc, int column, int row);
    void DrawTrenchValue(XCDC *dc, int column, int row);
    void DrawStrengths(XCDC *dc, const XCRect &rect);
    void DrawModifiers(XCDC *dc, const XCRect &rect);
    // The sides whose neighbours also hold a trench; 21 (Up, Down-Right, Down-Left) for none.
    int TrenchMask(int column, int row) const;
    bool TrenchArtLoaded() const;
    // The engine hides the side by fog of war.
    bool IsHidden(int side) const;
    // The counter's side; -1 without an item.
    static int SideOf(const Counter &counter);
    // The letter of a formation's echelon: "A" army, "C" corps, "D" division, "B" brigade.
    static QString EchelonLetter(int echelon);
    // The hexes whose cells may reach into the rectangle.
    HexRange ForcesRange(const XCRect &rect) const;
    // The hexes whose texts may reach into the rectangle.
    HexRange TextRange(XCDC *dc, const XCRect &rect, const QString &widest) const;

    Control *_engine;
    bool _show_units;
    bool _show_objectives;
    bool _bases;
    bool _colors;
    bool _carnage;
    bool _leaders_on_top;
    bool _ai_orders;
    bool _supply_sources;
    bool _trench_values;
    int _highlight_mode;
    const Item *_highlighted_organization;
    List<Item *> _commanders;
    List<Item *> _excluded;
    int _battery_range;
    HexCoord _battery_hex;
    DirectionSet _battery_facing;
    XCPen _bar_outline_pen;

private:
    bool HighlightTest(int mode, const Counter &counter, int column, int row) const;
    // A text with a one-pixel black shadow below right, then in white.
    void DrawShadowedText(XCDC *dc, QPoint at, const QString &text, QPoint shadow) const;
};
