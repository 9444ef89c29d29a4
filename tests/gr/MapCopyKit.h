#pragma once
// What the tests of the overview and the mouse layer share: a view of the MapCopy layer whose
// client is all window, which records the rectangles it redraws and lets a test reach its state.

#include "gr/MapCopy.h"
#include "tests/gr/MapViewKit.h"

#include <QImage>

#include <string>
#include <vector>

class CopyView : public AllClientView<MapCopy>
{
public:
    using JumpMap::BuildOverview;
    using MapDraw::HexVariant;
    using MapDraw::ShadeIndex;

    explicit CopyView(Map *map)
        : AllClientView<MapCopy>(map)
    {}

    void DrawBackground(XCDC *dc, const XCRect &rect) override
    {
        _drawn.push_back(rect);
        MapCopy::DrawBackground(dc, rect);
    }

    static void SetUnitSymbols(bool on) { _unit_symbols = on; }
    void SetZoom(int level) { _zoom = level; }
    bool FullRedraw() const { return _full_redraw; }
    XCMemoryDC *Dc() { return _back_dc.get(); }
    // The whole-map pixel's colour in the window's buffer.
    QRgb At(int x, int y) const
    {
        return BackBuffer()->Image().pixel(x - ViewOriginX(), y - ViewOriginY());
    }
    // The window pixel of a hex's centre.
    QPoint WindowCentre(int column, int row) const
    {
        return HexCentre(column, row) - QPoint(ViewOriginX(), ViewOriginY());
    }

    std::vector<XCRect> _drawn;
};

// A callback that writes its name, with the view's current and pointed hexes as its handler
// reads them, into a shared list.
class RecordingCallback : public Callbackk
{
public:
    RecordingCallback(const char *name, const MapCopy &view, std::vector<std::string> &calls)
        : _name(name)
        , _view(view)
        , _calls(calls)
    {}
    void operator()() override
    {
        const HexCoord current = _view.CurrentHex();
        const HexCoord pointed = _view.PointedHex();
        _calls.push_back(_name + " " + std::to_string(current._x) + "," +
                         std::to_string(current._y) + " " + std::to_string(pointed._x) + "," +
                         std::to_string(pointed._y));
    }

private:
    std::string _name;
    const MapCopy &_view;
    std::vector<std::string> &_calls;
};
