#pragma once
// What the art generator's painters share: seeded chance and noise, colours of the two seasons,
// the hex of each zoom level in cell coordinates, and the step that turns a painted sheet into
// the keyed 24-bit picture the program reads.

#include "tools/ArtProbe.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>

#include <cstdint>
#include <string_view>

class QPainter;

namespace art {

// A small, fast generator whose stream depends only on its seed.
class Rng
{
public:
    explicit Rng(std::uint64_t seed)
        : _state(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL)
    {}
    std::uint64_t Next();
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    int Below(int n) { return static_cast<int>(Uniform() * n); }

private:
    std::uint64_t _state;
};

std::uint64_t Seed(std::string_view text, int a = 0, int b = 0);

// Smooth noise in [-1, 1] of a point, and its sum over octaves.
double Noise(double x, double y, std::uint64_t seed);
double Fractal(double x, double y, std::uint64_t seed, int octaves);

QColor Mix(const QColor &a, const QColor &b, double t);
QColor Scale(const QColor &c, double factor);

// The season of a sheet: the standard art, or the alternative ("Map/Alt/"), a winter.
enum class Season {
    Summer,
    Winter,
};

// The hex of a level around a cell's hex centre, in pixels: corners, the midpoint toward a
// neighbour's centre, and the outline.
struct Hex
{
    explicit Hex(int level);
    QPointF
    Corner(int i) const; // 0 top-left, 1 top-right, 2 right, 3 bottom-right, 4 bottom-left, 5 left
    // Where a line toward the neighbour in direction index d leaves the hex.
    QPointF SpokeEnd(int d) const;
    // The two corners of the side in direction index d.
    QPointF SideStart(int d) const;
    QPointF SideEnd(int d) const;
    QPolygonF Outline() const;
    double Unit() const { return _unit; } // one level-1 pixel in this level's pixels
    // The width unit of lines on the ground: in the oblique views they are foreshortened like
    // the hex, so their unit follows the row height.
    double LineUnit() const { return _level >= 3 ? _rh / 30.0 : _unit; }

    int _level;
    double _q;
    double _h;
    double _w; // half width, to a side corner
    double _rh;
    double _p;
    double _unit;
};

// A sheet being painted: premultiplied colour with alpha, transparent to start with.
QImage NewSheet(int w, int h);
// The picture the program reads: each pixel with at least half cover keeps its colour over the
// matte (the colour it is mostly seen against), the others become magenta, the transparent key,
// which also fills (0, 0) of a transparent sheet; an opaque sheet keeps every pixel.
QImage Finish(const QImage &sheet, bool transparent, const QColor &matte);
// Clears every pixel of the sheet inside the rectangle that the cell's hex shape leaves out.
void ClipToHex(QImage &sheet, const ArtFile &file, const ArtCell &cell);

// Draws one cell: the painter is translated to the cell's hex centre and clipped to the cell.
class CellPainter
{
public:
    CellPainter(QImage &sheet, const ArtRect &rect);
    ~CellPainter();
    QPainter &P() { return *_painter; }

private:
    QPainter *_painter;
};

// The art of one file of the list, or a null image when no painter knows the name.
QImage DrawTerrain2D(const ArtFile &file);
QImage DrawTerrain3D(const ArtFile &file);
QImage DrawUnits(const ArtFile &file);
QImage DrawPanels(const ArtFile &file);
QImage DrawResources(const ArtFile &file);

// The scale number in a map sheet's name ("Map/2DGround50.bmp" gives 50).
int ScaleOfName(std::string_view name);
bool NameIs(std::string_view name, std::string_view base);

} // namespace art

// Every file's normal art, keyed and ready to write.
QImage DrawNormalArt(const ArtFile &file);
