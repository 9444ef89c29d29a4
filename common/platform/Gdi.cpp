// The colours, pens, brushes, fonts, bitmaps, palettes and regions the drawing surface works with.

#include "common/platform/Gdi.h"

#include "common/platform/BmpFormat.h"
#include "common/platform/Dc.h"
#include "common/platform/HugePages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A 32-bit picture in memory backed with huge pages (HugePageMemory): a room of several
// megabytes is filled as soon as it is made. Without huge pages (or when the mapping fails) it
// is an ordinary picture.
QImage HugePageImage(int width, int height)
{
    const qsizetype line = static_cast<qsizetype>(width) * static_cast<qsizetype>(sizeof(QRgb));
    const std::size_t bytes = static_cast<std::size_t>(line) * static_cast<std::size_t>(height);
    if (bytes < HugePageMemory::HugePage) return QImage(width, height, QImage::Format_RGB32);
    auto *memory = new HugePageMemory(bytes);
    QImage image;
    if (memory->Data() != nullptr)
        image = QImage(
            memory->Data(), width, height, line, QImage::Format_RGB32,
            [](void *info) { delete static_cast<HugePageMemory *>(info); }, memory);
    if (image.isNull()) {
        delete memory;
        return QImage(width, height, QImage::Format_RGB32);
    }
    return image;
}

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
    _room = QImage();
    _monochrome = false;
}

bool XCDeviceBitmap::_use_room = true;

void XCDeviceBitmap::UseRoom(bool on)
{
    _use_room = on;
}

bool XCDeviceBitmap::CreateWithRoom(int width, int height, int room_x, int room_y)
{
    room_x = std::max(room_x, 0);
    room_y = std::max(room_y, 0);
    Delete();
    if (BmpImageBytes(width, height, 24) < 0) return false;
    if (BmpImageBytes(width + 2 * room_x, height + 2 * room_y, 24) >= 0) {
        QImage room = HugePageImage(width + 2 * room_x, height + 2 * room_y);
        if (!room.isNull()) {
            room.fill(0xFF000000u);
            _room = std::move(room);
            _room_margin = QSize(room_x, room_y);
            PlaceInRoom(QPoint(room_x, room_y), QSize(width, height));
            return true;
        }
    }
    return Create(width, height, false);
}

void XCDeviceBitmap::PlaceInRoom(QPoint at, QSize size)
{
    // Not bits(): the room is shared by the pictures made on it, and must not be copied away.
    auto *bits = const_cast<uchar *>(_room.constBits()) + at.y() * _room.bytesPerLine() +
                 at.x() * static_cast<qsizetype>(sizeof(QRgb));
    _image = QImage(
        bits, size.width(), size.height(), _room.bytesPerLine(), QImage::Format_RGB32,
        [](void *room) { delete static_cast<QImage *>(room); }, new QImage(_room));
    _room_at = at;
}

bool XCDeviceBitmap::OwnsRoomPlace() const
{
    if (_room.isNull() || !_image.isDetached()) return false;
    return _image.constBits() == _room.constBits() + _room_at.y() * _room.bytesPerLine() +
                                     _room_at.x() * static_cast<qsizetype>(sizeof(QRgb)) &&
           _image.bytesPerLine() == _room.bytesPerLine() &&
           _image.format() == QImage::Format_RGB32 &&
           _image.width() + 2 * _room_margin.width() == _room.width() &&
           _image.height() + 2 * _room_margin.height() == _room.height();
}

void XCDeviceBitmap::Slide(int dx, int dy)
{
    if ((dx == 0 && dy == 0) || _image.isNull() || _image.depth() != 32) return;
    EndPainting();
    Changed();
    const QSize size = _image.size();
    const QSize margin = _room_margin;
    const bool within =
        _use_room && std::abs(dx) <= margin.width() && std::abs(dy) <= margin.height();
    if (!_room.isNull() && within && !OwnsRoomPlace()) {
        // A copy shares the picture's place, or the picture left its room (a painter on a shared
        // copy takes pixels of its own): the picture moves into a room of its own, and the copy
        // keeps what it holds.
        QImage room(size.width() + 2 * margin.width(), size.height() + 2 * margin.height(),
                    QImage::Format_RGB32);
        if (room.isNull() || _image.format() != QImage::Format_RGB32) {
            _room = QImage();
        } else {
            const QImage picture = _image;
            _room = std::move(room);
            PlaceInRoom(QPoint(margin.width(), margin.height()), size);
            for (int y = 0; y < size.height(); ++y)
                std::memcpy(_image.scanLine(y), picture.constScanLine(y),
                            static_cast<std::size_t>(size.width()) * sizeof(QRgb));
        }
    }
    if (_room.isNull() || !within) {
        // No room, or a move beyond it: the rows move in place.
        const int width = size.width() - std::abs(dx);
        const int height = size.height() - std::abs(dy);
        if (width <= 0 || height <= 0) return;
        const int from_x = std::max(-dx, 0);
        const int to_x = std::max(dx, 0);
        const int from_y = std::max(-dy, 0);
        const int to_y = std::max(dy, 0);
        const auto bytes = static_cast<std::size_t>(width) * sizeof(QRgb);
        for (int i = 0; i < height; ++i) {
            // Moving down, the bottom rows go first, so that no row is overwritten before it moved.
            const int row = dy > 0 ? height - 1 - i : i;
            std::memmove(
                reinterpret_cast<QRgb *>(_image.scanLine(to_y + row)) + to_x,
                reinterpret_cast<const QRgb *>(_image.constScanLine(from_y + row)) + from_x, bytes);
        }
        return;
    }
    QPoint at = _room_at - QPoint(dx, dy);
    if (at.x() < 0 || at.y() < 0 || at.x() > 2 * margin.width() || at.y() > 2 * margin.height()) {
        // Out of room: the picture goes back to the middle, its rows moved once.
        const QPoint middle(margin.width(), margin.height());
        const qsizetype stride = _room.bytesPerLine();
        auto *bits = const_cast<uchar *>(_room.constBits());
        const int down = middle.y() - _room_at.y();
        const auto bytes = static_cast<std::size_t>(size.width()) * sizeof(QRgb);
        for (int i = 0; i < size.height(); ++i) {
            const int row = down > 0 ? size.height() - 1 - i : i;
            std::memmove(bits + (middle.y() + row) * stride +
                             middle.x() * static_cast<qsizetype>(sizeof(QRgb)),
                         bits + (_room_at.y() + row) * stride +
                             _room_at.x() * static_cast<qsizetype>(sizeof(QRgb)),
                         bytes);
        }
        at = middle - QPoint(dx, dy);
    }
    PlaceInRoom(at, size);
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

void XCFont::Prepare(const QString &characters) const
{
    const QFontMetrics &metrics = Metrics();
    // The glyphs are kept by the face at its size and by how they are drawn (the surface's
    // pixel format, no smoothing of shapes), not by the picture drawn into.
    QImage scratch(std::max(1, metrics.horizontalAdvance(characters)),
                   std::max(1, metrics.height()), QImage::Format_RGB32);
    QPainter painter(&scratch);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(ToQFont());
    painter.drawText(QPoint(0, metrics.ascent()), characters);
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
