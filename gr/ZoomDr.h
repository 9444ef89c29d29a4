#pragma once
// The layer of the map view that draws the forces at the oblique levels: unit and leader figures
// standing on bases at up to six places of a hex, casualty marks, breastworks and the 3D markers,
// nearer things covering farther ones. It keeps which of the first eight units of the current hex
// are selected, so that their bases show it. At the flat levels the forces layer draws.

#include "gr/ForcesDr.h"

#include <QPoint>

#include <array>

class ZoomDraw : public ForcesDraw
{
public:
    // Only the first counters of the current hex have a selected flag.
    static constexpr int SelectableUnits = 8;
    static constexpr int Places = 6;
    // Figure sheets "3DUnits%c" a to g, base sheets "3DBases%c" a to f.
    static constexpr int NoSheet = -1;

    explicit ZoomDraw(Control *engine, QWidget *parent = nullptr);
    ~ZoomDraw() override;

    // Window creation: the lower layers', then the routed row of the figure sheets.
    bool OnCreate() override;

    // The selected units of the current hex by list position (from 0); others are ignored.
    void SetSelectedUnits(const int *positions, int count);
    void ClearSelectedUnits();
    bool IsSelected(int position) const;
    void SetCurrentHex(int column, int row) override;
    // The two ways the final layer makes a hex current: with no unit selected, and with the
    // units at the positions selected.
    void MakeCurrent(int column, int row);
    void MakeCurrent(int column, int row, const int *positions, int count);

    void RegionDraw(XCDC *dc, int column, int row, int columns, int rows) override;
    void RenderOverview(XCDC *dc, int w, int h) override;

    // What a counter looks like at the oblique levels: its figure sheet (0 to 6) and cell, its
    // base sheet (0 to 5, NoSheet for none) and base cell.
    int FigureType(const Counter &counter) const;
    int FigureCell(const Counter &counter) const;
    static int BaseType(const Counter &counter);
    int BaseCell(const Counter &counter, HexCoord hex, int position) const;
    int RoutedRow() const { return _routed_row; }

    // Where things stand in a hex: units at place i, leaders, breastworks on side i.
    QPoint UnitPoint(int column, int row, int place) const;
    QPoint LeaderPoint(int column, int row, int place) const;
    QPoint BreastworksPoint(int column, int row, int place) const;
    // A base's rectangle around its place: moved right and down by the counter's kind.
    XCRect BaseRect(const Counter &counter, QPoint point) const;
    XCRect FigureRect(const Counter &counter, QPoint point) const;

    // The forces of one hex at an oblique level.
    void DrawForces3D(XCDC *dc, int column, int row);

protected:
    // The counters drawn at the six places of a hex: the later one in list order wins a place.
    struct PlacedCounter
    {
        const Counter *_counter = nullptr;
        int _position = -1;
    };
    struct HexPlaces
    {
        std::array<PlacedCounter, Places> _units;
        std::array<PlacedCounter, Places> _leaders;
    };
    HexPlaces PlacesOf(int column, int row) const;
    // A cell of the level's 3D symbol sheet centred on a point.
    void DrawSymbolAt(XCDC *dc, int cell, QPoint centre) const;
    void DrawCarnage(XCDC *dc, int column, int row);
    void DrawBreastworks3D(XCDC *dc, int column, int row);
    void DrawBreastworksSide(XCDC *dc, int column, int row, int place);
    // A higher hex in front covers the front places.
    bool IsOverlapped(int column, int row, const HexPlaces &places) const;
    void PushFrontClip(XCDC *dc, int column, int row);
    void DrawBases(XCDC *dc, int column, int row, const HexPlaces &places, bool overlapped);
    void DrawBase(XCDC *dc, HexCoord hex, const PlacedCounter &placed, QPoint point);
    void DrawFigures(XCDC *dc, int column, int row, const HexPlaces &places, bool overlapped);
    void DrawFigure(XCDC *dc, const PlacedCounter &placed, QPoint point);
    void DrawLeaderLetter(XCDC *dc, int column, int row, const HexPlaces &places);

    std::array<int, SelectableUnits> _selected;
    int _routed_row;
};
