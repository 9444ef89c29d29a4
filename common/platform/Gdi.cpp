// The colours, pens, brushes, fonts, bitmaps, palettes and regions the drawing surface works with.

#include "common/platform/Gdi.h"

#include "common/platform/BmpFormat.h"
#include "common/platform/Dc.h"

#include <QFontMetricsF>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// A cell height of 16 pixels is what an unsized request gets, like the system's default font.
constexpr int DefaultCellHeight = 16;
// The em size at which a face's cell height is measured for the ratio of cell to em.
constexpr int ProbeEmSize = 1000;
constexpr int ScreenDpi = 96;
constexpr int PointsPerInch = 72;
constexpr int MaxWeight = 1000;

struct FaceTwin
{
    const char *_windows;
    const char *_here;
};
constexpr FaceTwin FaceTwins[] = {{"Arial", "Liberation Sans"},
                                  {"MS Sans Serif", "Liberation Sans"},
                                  {"Microsoft Sans Serif", "Liberation Sans"},
                                  {"Helvetica", "Liberation Sans"},
                                  {"Times New Roman", "Liberation Serif"},
                                  {"Courier New", "Liberation Mono"}};

} // namespace

QRgb MonochromePixel(QRgb pixel)
{
    const int sum = qRed(pixel) + qGreen(pixel) + qBlue(pixel);
    return sum * 2 >= 3 * 255 ? 0xFFFFFFFFu : 0xFF000000u;
}

XCDeviceBitmap::XCDeviceBitmap() = default;

XCDeviceBitmap::~XCDeviceBitmap()
{
    EndPainting();
}

QImage &XCDeviceBitmap::Image()
{
    EndPainting();
    Changed();
    return _image;
}

void XCDeviceBitmap::EndPainting()
{
    _surface.reset();
}

XCSurfacePainter &XCDeviceBitmap::Surface()
{
    if (_surface == nullptr) _surface = std::make_unique<XCSurfacePainter>(_image);
    Changed();
    return *_surface;
}

bool XCDeviceBitmap::Create(int width, int height, bool monochrome)
{
    Delete();
    if (BmpImageBytes(width, height, 24) < 0) return false;
    _image = QImage(width, height, QImage::Format_RGB32);
    if (_image.isNull()) return false;
    _image.fill(0xFF000000u);
    _monochrome = monochrome;
    return true;
}

bool XCDeviceBitmap::CreateCompatible(const XCDC *dc, int width, int height)
{
    const XCDeviceBitmap *selected = dc == nullptr ? nullptr : dc->SelectedBitmap();
    return Create(width, height, selected != nullptr && selected->IsMonochrome());
}

bool XCDeviceBitmap::Attach(const QImage &image, bool monochrome)
{
    Delete();
    if (image.isNull() || BmpImageBytes(image.width(), image.height(), 24) < 0) return false;
    _image = image.convertToFormat(QImage::Format_RGB32);
    _monochrome = monochrome;
    if (monochrome) {
        for (int y = 0; y < _image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(_image.scanLine(y));
            for (int x = 0; x < _image.width(); ++x)
                row[x] = MonochromePixel(row[x]);
        }
    }
    return true;
}

void XCDeviceBitmap::Delete()
{
    EndPainting();
    Changed();
    _image = QImage();
    _monochrome = false;
}

XCFont::XCFont(const QString &face, int height, int weight, bool italic, bool underline,
               bool strike_out, int quality)
    : _face(face)
    , _height(height)
    , _weight(weight)
    , _italic(italic)
    , _underline(underline)
    , _strike_out(strike_out)
    , _quality(quality)
{}

void XCFont::SetStretch(int percent)
{
    _stretch = std::clamp(percent, 1, 4000);
    _resolved.reset();
    _metrics.reset();
}

QString XCFont::ResolveFace(const QString &face)
{
    for (const FaceTwin &twin : FaceTwins) {
        if (face.compare(QLatin1String(twin._windows), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(twin._here);
    }
    return face;
}

const QFont &XCFont::ToQFont() const
{
    if (_resolved) return *_resolved;
    QFont font(ResolveFace(_face));
    const int weight = _weight <= 0 ? FW_NORMAL : std::min(_weight, MaxWeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(_italic);
    font.setUnderline(_underline);
    font.setStrikeOut(_strike_out);
    const bool smooth = _quality == ANTIALIASED_QUALITY || _quality == CLEARTYPE_QUALITY;
    font.setStyleStrategy(smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    int em = -_height;
    if (_height >= 0) {
        // A cell height: scale the em so that ascent plus descent fill the cell.
        const int cell = _height == 0 ? DefaultCellHeight : _height;
        QFont probe(font);
        probe.setPixelSize(ProbeEmSize);
        const QFontMetricsF metrics(probe);
        const double cell_per_em = (metrics.ascent() + metrics.descent()) / ProbeEmSize;
        em = static_cast<int>(std::lround(cell / (cell_per_em > 0 ? cell_per_em : 1.0)));
    }
    font.setPixelSize(std::max(1, em));
    // Set after the em is found: the cell height does not change with the width.
    if (_stretch != 100) font.setStretch(_stretch);
    _resolved = font;
    return *_resolved;
}

const QFontMetrics &XCFont::Metrics() const
{
    if (!_metrics) _metrics.emplace(ToQFont());
    return *_metrics;
}

int FontHeightForPoints(int points)
{
    return -((points * ScreenDpi + PointsPerInch / 2) / PointsPerInch);
}

XCPalette::XCPalette(std::vector<XCPaletteEntry> entries)
    : _entries(std::move(entries))
    , _created(!_entries.empty())
{}

XCRegion XCRegion::Rect(const XCRect &rect)
{
    if (rect.IsEmpty()) return XCRegion();
    return XCRegion(QRegion(rect.ToQRect()));
}

XCRegion XCRegion::Polygon(const QPoint *points, int count, int fill_mode)
{
    if (points == nullptr || count < 3) return XCRegion();
    QPolygon polygon(count);
    for (int i = 0; i < count; ++i)
        polygon[i] = points[i];
    return XCRegion(QRegion(polygon, fill_mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

void XCRegion::Combine(const XCRegion &a, const XCRegion &b, int mode)
{
    switch (mode) {
    case RGN_AND:
        _region = a._region.intersected(b._region);
        break;
    case RGN_OR:
        _region = a._region.united(b._region);
        break;
    case RGN_DIFF:
        _region = a._region.subtracted(b._region);
        break;
    default:
        _region = a._region;
        break;
    }
}
