#pragma once
// The layer of the map view that takes the mouse: clicks, double clicks, drags and right clicks
// on the map become five callbacks the main window installs, Shift shows the distance to the hex
// under the mouse, and in roaming the current hex follows the mouse. It moves the view to a hex,
// to a point of the overview or to another zoom level, loads the unit art the upper layers draw
// with, and redraws groups of hexes.

#include "common/addons/lib/Callbackk.h"
#include "gr/JumpMap.h"

#include <QPoint>

#include <memory>
#include <string>
#include <vector>

class QMouseEvent;

class MapCopy : public JumpMap
{
public:
    // The unit sheets, in the order they are loaded: "Map/" + name.
    static const std::vector<std::string> &UnitSheetFiles();

    explicit MapCopy(Map *map, QWidget *parent = nullptr);
    ~MapCopy() override;

    // Window creation: the view's own, then the unit art.
    bool OnCreate() override;
    // Looks at the files of the unit sheets; each is converted when first drawn.
    void LoadUnitBitmaps();
    void CollectArt(std::vector<const ArtSheet *> &sheets) const override;

    // The mouse, at a window pixel; the modifier keys as the event carried them.
    void OnLButtonDown(QPoint at, bool shift);
    void OnMouseMove(QPoint at);
    void OnLButtonUp(QPoint at);
    void OnLButtonDblClk(QPoint at);
    void OnRButtonDown(QPoint at, bool alt);

    // Navigation.
    void StartRoaming();
    void ScrollToHex(int column, int row, bool exact);
    bool ChangeZoom(int level, bool keep_window_centre);
    // Makes the hex under a whole-map point current and centres it, without a callback.
    void JumpTo(QPoint point);

    void RedrawHexAndNeighbours(int column, int row);
    void RedrawHexes(const List<HexCoord> &hexes);

    // The unit art by level: a figure type -1 asks for the symbol sheet, 0 to 6 for a 3D figure
    // sheet, converted whole; null for a type or base out of range or a sheet whose file was
    // missing. The drawing of the map draws the sheets' parts (UnitArtAt, BaseArt).
    const XCBitmap *UnitSheet(int figure_type = -1) const;
    // The same at a level other than the current one.
    const XCBitmap *UnitSheetAt(int level, int figure_type) const;
    // The sheet itself, not converted by the asking; null where UnitSheetAt has no sheet.
    const ArtSheet *UnitArtAt(int level, int figure_type) const;
    const XCBitmap *BaseSheet(int base_type) const;
    // The base sheet of the level, not converted by the asking; null for a base out of range.
    const ArtSheet *BaseArt(int base_type) const;
    const XCBitmap *ExplosionSheet() const;
    const XCBitmap *FiringSheet() const;
    QPoint UnitSymbolCell(int n) const;

    // The main window's handlers; the view owns them from then on.
    void SetSelectCallback(std::unique_ptr<Callbackk> callback);
    void SetDoubleClickCallback(std::unique_ptr<Callbackk> callback);
    void SetPokeCallback(std::unique_ptr<Callbackk> callback);
    void SetAltPokeCallback(std::unique_ptr<Callbackk> callback);
    void SetDropCallback(std::unique_ptr<Callbackk> callback);

    HexCoord PointedHex() const { return _pointed_hex; }
    HexCoord RangeHex() const { return _range_hex; }
    bool IsRoaming() const { return _roaming; }
    bool IsPressed() const { return _pressed; }
    bool Beep() const { return _beep; }
    void SetBeep(bool on) { _beep = on; }
    bool Smooth() const { return _smooth; }
    void SetSmooth(bool on) { _smooth = on; }
    // The alternative 2D unit symbols (the sheets ending in "a"), one flag for the class.
    static bool UnitSymbols() { return _unit_symbols; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

    // Set by the forces layer from the setting "unitsymbols".
    static bool _unit_symbols;

    // Converted when first drawn, as the terrain sheets.
    std::vector<ArtSheet> _unit_sheets;
    HexCoord _pointed_hex;
    HexCoord _range_hex;
    bool _beep;
    bool _smooth;
    bool _pressed;
    std::unique_ptr<Callbackk> _select_callback;
    std::unique_ptr<Callbackk> _double_click_callback;
    std::unique_ptr<Callbackk> _poke_callback;
    std::unique_ptr<Callbackk> _alt_poke_callback;
    std::unique_ptr<Callbackk> _drop_callback;
    bool _roaming;

private:
    // The hex under a window pixel.
    HexCoord HexAt(QPoint at) const;
    bool IsInClient(QPoint at) const;
    bool ShowsRange() const { return !_range_hex.IsNone(); }
    // "Range: %d" from the current hex to the hex, shown at it.
    void ShowRange(HexCoord hex);
    const ArtSheet *Art(std::size_t index) const;
};

// Waits between the frames of an animation without handling any message, sleeping on the
// monotonic clock.
void FrameWait(int milliseconds);
// The wait FrameWait does, replaced by tests so that no time passes; null puts back the sleep.
// Answers the one replaced.
using FrameWaitHook = void (*)(int milliseconds);
FrameWaitHook SetFrameWaitHook(FrameWaitHook hook);
