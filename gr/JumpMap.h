#pragma once
// The layer of the map view between MapDraw and MapCopy: a small picture of the whole map (terrain
// colours sampled from the 2D art, roads and water as lines), cached until the next load or a
// request at another size, with the window's frame and the current hex marked on it.

#include "gr/MapDraw.h"

#include <QPoint>

#include <memory>

class XCMemoryDC;

class JumpMap : public MapDraw
{
public:
    explicit JumpMap(Map *map, QWidget *parent = nullptr);
    ~JumpMap() override;

    // The overview of w x h at (0, 0) of the surface, made anew when none is cached or the cached
    // one has another size; the forces layer adds its marks over it.
    virtual void RenderOverview(XCDC *dc, int w, int h);
    void ReleaseOverview() override;
    // The overview with the window's frame and the current-hex mark.
    void DrawJumpMap(XCDC *dc, int w, int h);

    // Where a hex lies on an overview of w x h.
    QPoint OverviewPoint(int column, int row, int w, int h) const;
    // The cached overview, null when there is none.
    const XCDeviceBitmap *Overview() const { return _overview.get(); }

protected:
    void BuildOverview(int w, int h);

private:
    void DrawOverviewTerrain(XCDC *dc, int w, int h);
    void DrawOverviewLines(XCDC *dc, int w, int h);
    void DrawOverviewWater(XCDC *dc, int w, int h);

    std::unique_ptr<XCDeviceBitmap> _overview;
    std::unique_ptr<XCMemoryDC> _overview_dc;
};
