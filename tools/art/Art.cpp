// What the art generator's painters share: chance and noise, the seasons' colours, the hex of each
// zoom level, and the finished sheet as the program reads it.

#include "tools/art/Art.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace art {

std::uint64_t Rng::Next()
{
    // splitmix64: every seed gives a full, well-mixed stream.
    std::uint64_t z = (_state += 0x9E3779B97F4A7C15ULL);
    // Each of these steps can be undone, so no two states give the same number, and the odd
    // increment takes the state through all 2^64 values before it repeats.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t Seed(std::string_view text, int a, int b)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : text) {
        // The cast keeps a byte above 127 from being sign-extended where char is signed, so a name
        // gives the same seed on each platform.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    h ^= static_cast<std::uint64_t>(a) * 0x100000001B3ULL;
    // The turn between the two numbers makes their order count: (1, 2) and (2, 1) lead to
    // different seeds.
    h = (h << 13) | (h >> 51);
    h ^= static_cast<std::uint64_t>(b) * 0xC2B2AE3D27D4EB4FULL;
    return h;
}

namespace {

double Lattice(long long x, long long y, std::uint64_t seed)
{
    std::uint64_t h = seed ^ (static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ULL) ^
                      (static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    // The top 53 bits fit a double exactly. Zero gives -1, 2^52 gives 0, and the largest value
    // stays just below 1.
    return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

double Smooth(double t)
{
    // The slope is zero at 0 and at 1, so neighbouring noise cells join without a crease; 0.25
    // becomes 0.15625.
    return t * t * (3 - 2 * t);
}

} // namespace

double Noise(double x, double y, std::uint64_t seed)
{
    // Rounding down, not toward zero, keeps the fraction in [0, 1) left of the origin too: -0.3
    // lies in cell -1 at 0.7.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<long long>(fx);
    const auto iy = static_cast<long long>(fy);
    const double tx = Smooth(x - fx);
    const double ty = Smooth(y - fy);
    const double a = Lattice(ix, iy, seed);
    const double b = Lattice(ix + 1, iy, seed);
    const double c = Lattice(ix, iy + 1, seed);
    const double d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double Fractal(double x, double y, std::uint64_t seed, int octaves)
{
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * Noise(x, y, seed + static_cast<std::uint64_t>(o) * 7919);
        total += weight;
        weight *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    // Dividing by the summed weights (1.5 for two octaves) keeps the result in the range of a
    // single Noise. At least one octave is needed, or this is 0 / 0.
    return sum / total;
}

QColor Mix(const QColor &a, const QColor &b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor Scale(const QColor &c, double factor)
{
    // The product is cut to a whole number, then limited: 200 * 1.5 = 300 becomes 255. Alpha is
    // left as it was.
    return QColor(std::clamp(static_cast<int>(c.red() * factor), 0, 255),
                  std::clamp(static_cast<int>(c.green() * factor), 0, 255),
                  std::clamp(static_cast<int>(c.blue() * factor), 0, 255), c.alpha());
}

Hex::Hex(int level)
    : _level(level)
{
    const LevelGeometry &g = GeometryOfLevel(level);
    _q = g._quarter_width;
    _rh = g._row_height;
    _h = g._row_height / 2.0;
    _p = g._column_pitch;
    // This makes neighbouring columns meet: the next hex's left corner lies at _p - _w = _q, the x
    // of this hex's corners 1 and 3.
    _w = _p - _q;
    _unit = _p / 26.0;
}

QPointF Hex::Corner(int i) const
{
    switch (i) {
    case 0:
        return {-_q, -_h};
    case 1:
        return {_q, -_h};
    case 2:
        return {_w, 0};
    case 3:
        return {_q, _h};
    case 4:
        return {-_q, _h};
    default:
        return {-_w, 0};
    }
}

QPointF Hex::SpokeEnd(int d) const
{
    // Each point is half the way to the neighbour's centre. Opposite directions (d and d + 3) are
    // mirror images, so lines drawn in two adjoining hexes meet on their shared side.
    switch (d) {
    case 0:
        return {0, -_rh / 2};
    case 1:
        return {_p / 2, -_rh / 4};
    case 2:
        return {_p / 2, _rh / 4};
    case 3:
        return {0, _rh / 2};
    case 4:
        return {-_p / 2, _rh / 4};
    default:
        return {-_p / 2, -_rh / 4};
    }
}

QPointF Hex::SideStart(int d) const
{
    return Corner(d);
}

QPointF Hex::SideEnd(int d) const
{
    // The last side wraps round: side 5 runs from corner 5 back to corner 0.
    return Corner((d + 1) % 6);
}

QPolygonF Hex::Outline() const
{
    QPolygonF polygon;
    for (int i = 0; i < 6; ++i)
        polygon << Corner(i);
    return polygon;
}

QImage NewSheet(int w, int h)
{
    QImage sheet(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is blended onto
    // it.
    sheet.fill(Qt::transparent);
    return sheet;
}

QImage Finish(const QImage &sheet, bool transparent, const QColor &matte)
{
    QImage out(sheet.width(), sheet.height(), QImage::Format_RGB32);
    const QRgb key = qRgb(ProbeKey._r, ProbeKey._g, ProbeKey._b);
    for (int y = 0; y < sheet.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(sheet.constScanLine(y));
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < sheet.width(); ++x) {
            const int a = qAlpha(in[x]);
            if (transparent && a < 128) {
                line[x] = key;
                continue;
            }
            // The sheet's colours are already multiplied by alpha, so only the matte's share is
            // added: at alpha 200 a matte value of 100 adds 55 * 100 / 255 = 21.
            const int r = qRed(in[x]) + (255 - a) * matte.red() / 255;
            const int g = qGreen(in[x]) + (255 - a) * matte.green() / 255;
            const int b = qBlue(in[x]) + (255 - a) * matte.blue() / 255;
            line[x] = qRgb(std::min(r, 255), std::min(g, 255), std::min(b, 255));
            // A drawn pixel never takes the key's colour.
            if (transparent && line[x] == key) line[x] = qRgb(254, 0, 255);
        }
    }
    if (transparent) out.setPixel(0, 0, key);
    return out;
}

void ClipToHex(QImage &sheet, const ArtFile &file, const ArtCell &cell)
{
    const ArtRect &r = cell._rect;
    for (int y = r._y; y < r._y + r._h; ++y) {
        // Pixels are written as 32-bit values, and 0 is fully transparent in a premultiplied
        // sheet. Finish later turns such a pixel into the key, or into the matte if the sheet is
        // opaque.
        auto *line = reinterpret_cast<QRgb *>(sheet.scanLine(y));
        for (int x = r._x; x < r._x + r._w; ++x)
            if (!InsideArtCell(file, cell, x, y)) line[x] = 0;
    }
}

CellPainter::CellPainter(QImage &sheet, const ArtRect &rect)
    : _painter(new QPainter(&sheet))
{
    _painter->setRenderHint(QPainter::Antialiasing, true);
    // The clip is set before the translation because it is given in sheet coordinates; after it,
    // the rectangle would be shifted by the cell's centre.
    _painter->setClipRect(rect._x, rect._y, rect._w, rect._h);
    _painter->translate(rect._x + rect._w / 2, rect._y + rect._h / 2);
}

CellPainter::~CellPainter()
{
    // Painting ends here, while the sheet must still exist, as the painter draws straight into it.
    _painter->end();
    delete _painter;
}

int ScaleOfName(std::string_view name)
{
    const std::size_t dot = name.rfind(".bmp");
    std::size_t start = dot;
    // Only the digits directly before the extension count, so the 2 of "2DGround50.bmp" is not
    // read. A name without digits there gives 0.
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])) != 0)
        --start;
    int scale = 0;
    for (std::size_t i = start; i < dot; ++i)
        scale = scale * 10 + (name[i] - '0');
    return scale;
}

bool NameIs(std::string_view name, std::string_view base)
{
    const std::size_t slash = name.rfind('/');
    const std::string_view file = name.substr(slash == std::string_view::npos ? 0 : slash + 1);
    if (file.substr(0, base.size()) != base) return false;
    const std::string_view rest = file.substr(base.size());
    // The base must be followed by a digit or the extension, so "2DGround" matches
    // "Map/2DGround50.bmp" but not a longer word such as "2DGroundwork.bmp".
    return !rest.empty() &&
           (std::isdigit(static_cast<unsigned char>(rest[0])) != 0 || rest[0] == '.');
}

} // namespace art

QImage DrawNormalArt(const ArtFile &file)
{
    for (auto painter : {art::DrawTerrain2D, art::DrawTerrain3D, art::DrawUnits, art::DrawPanels,
                         art::DrawResources}) {
        // A null image means that the painter does not know the name, so the next is tried. The
        // first picture wins, and the result is null if all five decline.
        QImage image = painter(file);
        if (!image.isNull()) return image;
    }
    return {};
}
