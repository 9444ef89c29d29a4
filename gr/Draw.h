#pragma once
// The last layer of the map view, the one the main window makes: over everything the lower layers
// paint it draws what belongs to the moment of play. The range overlays (visible hexes, command
// range, reachable hexes, fire range), the engine's marks of the current fire, melee and line of
// sight, the trail marks the undo record keeps of the moves, and the arrows of the computer
// opponent's orders. The menus and the frame switch the overlays and redraw fire lines here.

#include "common/addons/lib/List.h"
#include "gr/Animate.h"
#include "src/Ai/Order.h"
#include "src/Base/Counter.h"

#include <optional>
#include <vector>

// The hex-overlay style of every view: 0 shades the hexes outside an overlay, 1 outlines those
// inside it, any other value marks nothing. The setting "hexhighlighttype" sets it; 0 at start.
extern int _hex_highlight_type;

class Draw : public AnimateDraw
{
public:
    // The range overlays (the menus' "Visible Hexes", "Command Range", "Reachable Hexes" and
    // "Fire Range"); no menu sets 3, which draws nothing.
    static constexpr int RangeNone = 0;
    static constexpr int RangeVisibleHexes = 1;
    static constexpr int RangeCommand = 2;
    static constexpr int RangeReachable = 4;
    static constexpr int RangeFire = 5;
    // The values of the hex-overlay style.
    static constexpr int HexShading = 0;
    static constexpr int HexOutline = 1;
    // The fire line and the order arrows.
    static constexpr int LineWidth = 2;

    explicit Draw(Control *engine, QWidget *parent = nullptr);
    ~Draw() override;

    // The overlay of that kind, or none when it is already on. None and the visible hexes redraw
    // the whole view at once; the others forget their data, and the view is redrawn when the
    // caller supplies it.
    void ToggleRangeHighlight(int kind);
    // No overlay, without a redraw.
    void ClearRangeHighlight();
    // The leader whose command range the overlay shows, and his hex; redraws.
    void SetCommandRange(const Counter &leader, int column, int row);
    // Copies of the hexes of the reachable and the fire-range overlays; each redraws.
    void SetReachableHexes(const List<HexCoord> &hexes);
    void SetFireRange(const List<HexCoord> &hexes);
    // The order shown alone among the computer opponent's orders: the order display goes on when
    // it has a formation, off when not, and its formation is highlighted (which redraws).
    void ShowAIOrders(const Order &order);
    using ForcesDraw::ShowAIOrders;
    // The melee hex is marked only while this is on (no redraw).
    void SetMeleeMarker(bool on);
    // Units of a hex selected by list position from 0, and the hex made current.
    void SelectUnits(int column, int row, const int *positions, int count);
    // Redraws what a line from a fire point of the first hex to a target point of the second
    // covers; nothing for a hex with a coordinate -1, equal hexes or a first hex off the map.
    void RedrawLine(int column1, int row1, int column2, int row2);
    // The same for the engine's current firing and target hexes.
    void RedrawFireLine();
    // The whole view, except at the oblique levels.
    void RedrawUnless3D();

    // The view chain.
    void DrawBackground(XCDC *dc, const XCRect &rect) override;
    void Startup() override;
    void SetCurrentHex(int column, int row) override;
    void RegionDraw(XCDC *dc, int column, int row, int columns, int rows) override;

    // What the layer holds.
    int RangeHighlight() const { return _range_highlight; }
    bool MeleeMarker() const { return _melee_marker; }
    const Order &ShownOrder() const { return _shown_order; }
    const Counter &CommandRangeCounter() const { return _command_counter; }
    HexCoord CommandRangeHex() const { return _command_hex; }
    const List<HexCoord> &ReachableHexes() const { return _reachable; }
    const List<HexCoord> &FireRangeHexes() const { return _fire_range; }
    const XCPen &FireLinePen() const { return _red_pen; }
    // The order pen of a side: Union blue, Confederate yellow.
    const XCPen &OrderPen(int side) const;

    // Whether a hex is in an overlay as it is drawn now (the current overlay's rules).
    [[nodiscard]] bool IsReachable(int column, int row) const;
    [[nodiscard]] bool IsInFireRange(int column, int row) const;
    [[nodiscard]] bool IsInCommandRange(int column, int row) const;
    [[nodiscard]] bool IsVisibleFromCurrent(int column, int row) const;
    // The visible-hexes overlay is drawn at all: local control or a replay, and the fog rules.
    [[nodiscard]] bool VisibleHexesShown() const;
    // An order of the side's list is drawn: it has an order and an objective, and it belongs to
    // the highlighted organisation when there is one.
    [[nodiscard]] bool OrderPasses(const Order &order) const;
    // The whole-map rectangle RedrawLine redraws; none for its no-op cases.
    [[nodiscard]] std::optional<XCRect> LineRect(int column1, int row1, int column2,
                                                 int row2) const;

protected:
    // Steps of the background, after the lower layers'.
    void DrawEngineMarks(XCDC *dc);
    void DrawTrailMarks(XCDC *dc, const XCRect &rect);
    void DrawOrders(XCDC *dc);
    void DrawOrder(XCDC *dc, const Order &order);
    void DrawOverlay(XCDC *dc, const XCRect &rect);
    // A cell of the level's symbol sheet (2D or 3D) at the counter rectangle of the hex.
    void DrawMark(XCDC *dc, int cell, int column, int row);

private:
    // A membership grid of the map's size, built when its list is set.
    struct HexSet
    {
        void Build(const List<HexCoord> &hexes, int width, int height);
        [[nodiscard]] bool Holds(int column, int row) const;
        std::vector<unsigned char> _cells;
        int _width = 0;
        int _height = 0;
    };
    // Marks a hex of an overlay by the style; always_outside: the fire range's rule.
    void MarkHex(XCDC *dc, int column, int row, bool in, bool always_outside);

    bool _melee_marker;
    XCPen _red_pen;
    XCPen _blue_pen;
    XCPen _yellow_pen;
    Order _shown_order;
    int _range_highlight;
    Counter _command_counter;
    HexCoord _command_hex;
    List<HexCoord> _reachable;
    List<HexCoord> _fire_range;
    HexSet _reachable_set;
    HexSet _fire_range_set;
    // Set while the background draws: its own step draws the order arrows over the marks.
    bool _in_background;
};
