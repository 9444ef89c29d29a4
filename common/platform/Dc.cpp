// The drawing surface the map view, the panels and the dialogs paint through, on top of Qt's
// painter.

#include "common/platform/Dc.h"

#include "common/platform/BmpFormat.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPolygon>
#include <QTextLayout>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

// A line's or polyline's pixels as offsets from its first point.
struct LineStamp
{
    std::vector<QPoint> _pixels;
    // The pixels' bounding box, from the line's start.
    QRect _bounds;
    // The same offsets in pixels of a surface whose rows are _row_pixels long, made at the first
    // use on such a surface: a grid's outline is written with an addition a pixel.
    mutable std::vector<qsizetype> _offsets;
    mutable qsizetype _row_pixels = 0;
};

namespace {

constexpr QRgb BlackPixel = 0xFF000000u;
constexpr QRgb WhitePixel = 0xFFFFFFFFu;
constexpr QRgb ColourMask = 0x00FFFFFFu;
// Dash and dot patterns of thin pens, in pixels on and off.
constexpr int DashOn = 18;
constexpr int DashOff = 6;
constexpr int DotOn = 3;
constexpr int DotOff = 3;
// Qt's pixel (x, y) is the square from (x, y) to (x + 1, y + 1).
const QPointF PixelCentre(0.5, 0.5);

bool NeedsSource(std::uint32_t rop)
{
    return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT;
}

bool IsKnownRop(std::uint32_t rop)
{
    return NeedsSource(rop) || rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS;
}

// The composition that does a raster operation; the operations without a source are fills.
QPainter::CompositionMode CopyMode(std::uint32_t rop)
{
    switch (rop) {
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    default:
        return QPainter::CompositionMode_Source;
    }
}

// The part of a picture with every pixel converted, row by row.
template <typename Convert>
QImage Converted(const QImage &from, const QRect &part, Convert convert)
{
    QImage converted(part.size(), QImage::Format_RGB32);
    for (int y = 0; y < part.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(from.constScanLine(part.top() + y));
        auto *out = reinterpret_cast<QRgb *>(converted.scanLine(y));
        std::transform(in + part.left(), in + part.left() + part.width(), out, convert);
    }
    return converted;
}

// Monochrome to colour: white takes the background colour, black the text colour.
QImage MonochromeToColour(const QImage &from, const QRect &part, QRgb text, QRgb bk)
{
    return Converted(from, part,
                     [=](QRgb s) { return (s & ColourMask) == ColourMask ? bk : text; });
}

// Colour to monochrome: the source's background colour becomes white, every other colour black.
QImage ColourToMonochrome(const QImage &from, const QRect &part, QRgb key)
{
    return Converted(from, part,
                     [=](QRgb s) { return (s & ColourMask) == key ? WhitePixel : BlackPixel; });
}

bool AllBlackOrWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        if (!std::all_of(row, row + image.width(),
                         [](QRgb p) { return p == BlackPixel || p == WhitePixel; }))
            return false;
    }
    return true;
}

// One axis of a stretch: for each destination pixel the run of source pixels it stands for.
struct Span
{
    int _from;
    int _to;
};

std::vector<Span> Spans(int source, int destination, bool merge)
{
    std::vector<Span> spans(static_cast<size_t>(destination));
    for (int d = 0; d < destination; ++d) {
        const long long s = source;
        if (merge && destination < source) {
            const int from = static_cast<int>(d * s / destination);
            const int to = static_cast<int>((d + 1) * s / destination);
            spans[static_cast<size_t>(d)] = {from, std::max(from + 1, to)};
        } else {
            const int at = static_cast<int>((2 * d + 1) * s / (2LL * destination));
            spans[static_cast<size_t>(d)] = {at, at + 1};
        }
    }
    return spans;
}

// The nearest pixel of the source's part for each destination pixel, by the centre of the
// destination pixel; a row that repeats the one above is copied whole.
QImage ScaleNearest(const QImage &source, const QRect &part, QSize size)
{
    const std::vector<Span> columns = Spans(part.width(), size.width(), false);
    const std::vector<Span> rows = Spans(part.height(), size.height(), false);
    QImage scaled(size, QImage::Format_RGB32);
    const size_t row_bytes = static_cast<size_t>(size.width()) * sizeof(QRgb);
    for (int y = 0; y < size.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(scaled.scanLine(y));
        const int from_row = rows[static_cast<size_t>(y)]._from;
        if (y > 0 && rows[static_cast<size_t>(y - 1)]._from == from_row) {
            std::memcpy(out, scaled.constScanLine(y - 1), row_bytes);
            continue;
        }
        const auto *in =
            reinterpret_cast<const QRgb *>(source.constScanLine(part.top() + from_row)) +
            part.left();
        for (int x = 0; x < size.width(); ++x)
            out[x] = in[columns[static_cast<size_t>(x)]._from] | BlackPixel;
    }
    return scaled;
}

// The source's part at another size; only that part is read, never copied out first.
QImage Scale(const QImage &source, const QRect &part, QSize size, int mode, bool monochrome)
{
    if (size == part.size()) return part == source.rect() ? source : source.copy(part);
    if (mode == HALFTONE && !monochrome) {
        const QImage cut = part == source.rect() ? source : source.copy(part);
        return cut.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }
    const bool merge = mode == BLACKONWHITE || mode == WHITEONBLACK;
    if (!merge || (size.width() >= part.width() && size.height() >= part.height()))
        return ScaleNearest(source, part, size);
    // Shrinking by merging: AND keeps black, OR keeps white; nothing in Qt merges this way.
    const bool keep_black = mode == BLACKONWHITE;
    const std::vector<Span> columns = Spans(part.width(), size.width(), merge);
    const std::vector<Span> rows = Spans(part.height(), size.height(), merge);
    QImage scaled(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(scaled.scanLine(y));
        const Span row_span = rows[static_cast<size_t>(y)];
        for (int x = 0; x < size.width(); ++x) {
            const Span column_span = columns[static_cast<size_t>(x)];
            QRgb merged = keep_black ? WhitePixel : BlackPixel;
            for (int sy = row_span._from; sy < row_span._to; ++sy) {
                const auto *in =
                    reinterpret_cast<const QRgb *>(source.constScanLine(part.top() + sy)) +
                    part.left();
                for (int sx = column_span._from; sx < column_span._to; ++sx)
                    merged = keep_black ? (merged & in[sx]) : (merged | in[sx]);
            }
            out[x] = merged | BlackPixel;
        }
    }
    return scaled;
}

struct DibShape
{
    int _width = 0;
    int _height = 0;
    int _bits = 0;
    std::int64_t _row_bytes = 0;
};

bool ShapeOf(const XCDibRef &dib, DibShape &shape)
{
    if (dib._header == nullptr || dib._bits == nullptr) return false;
    const BmpInfoHeader header = DecodeBmpInfoHeader(dib._header);
    shape._width = header._width;
    shape._height = header._height;
    shape._bits = header._bit_count;
    shape._row_bytes = BmpRowBytes(shape._width, shape._bits);
    return BmpImageBytes(shape._width, shape._height, shape._bits) >= 0 &&
           dib._colors <= BmpColorsForBits(shape._bits) && (dib._colors == 0 || dib._table);
}

std::vector<QRgb> ColourTable(const XCDibRef &dib, const XCPalette *palette)
{
    std::vector<QRgb> colours(static_cast<size_t>(dib._colors), BlackPixel);
    for (int i = 0; i < dib._colors; ++i) {
        const unsigned char *entry = dib._table + static_cast<ptrdiff_t>(i) * 4;
        if (dib._usage == DIB_PAL_COLORS) {
            const int index = dib._table[2 * i] | dib._table[2 * i + 1] << 8;
            if (palette != nullptr && palette->EntryCount() > 0) {
                const XCPaletteEntry &e = palette->Entry(index < palette->EntryCount() ? index : 0);
                colours[static_cast<size_t>(i)] = qRgb(e._red, e._green, e._blue);
            }
        } else {
            colours[static_cast<size_t>(i)] = qRgb(entry[2], entry[1], entry[0]);
        }
    }
    return colours;
}

int IndexAt(const unsigned char *row, int x, int bits)
{
    switch (bits) {
    case 8:
        return row[x];
    case 4:
        return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    default:
        return (row[x / 8] >> (7 - x % 8)) & 1;
    }
}

void PutIndex(unsigned char *row, int x, int bits, int index)
{
    switch (bits) {
    case 8:
        row[x] = static_cast<unsigned char>(index);
        break;
    case 4:
        if (x % 2 == 0)
            row[x / 2] = static_cast<unsigned char>((row[x / 2] & 0x0F) | index << 4);
        else
            row[x / 2] = static_cast<unsigned char>((row[x / 2] & 0xF0) | index);
        break;
    default: {
        const int bit = 7 - x % 8;
        row[x / 8] = static_cast<unsigned char>((row[x / 8] & ~(1 << bit)) | (index & 1) << bit);
        break;
    }
    }
}

// The table entry of a colour: an exact match, else the nearest.
int NearestIndex(const std::vector<QRgb> &table, QRgb pixel)
{
    int best = 0;
    long best_distance = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        const long dr = qRed(table[i]) - qRed(pixel);
        const long dg = qGreen(table[i]) - qGreen(pixel);
        const long db = qBlue(table[i]) - qBlue(pixel);
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = static_cast<int>(i);
            best_distance = distance;
            if (distance == 0) break;
        }
    }
    return best;
}

// The colour of pixel x of a picture's row: its bytes at 24 bits, else its table entry.
QRgb DibPixel(const unsigned char *row, int x, int bits, const std::vector<QRgb> &colours)
{
    if (bits == 24) {
        const unsigned char *p = row + 3 * x;
        return qRgb(p[2], p[1], p[0]);
    }
    const int index = IndexAt(row, x, bits);
    return index < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(index)]
                                                    : BlackPixel;
}

// The nearest source pixel of each destination pixel, read straight from the picture's rows: a
// stretch that picks pixels need not convert the whole source first. The source rectangle lies
// inside the picture.
QImage DibSampled(const XCDibRef &dib, const XCPalette *palette, const QRect &source, QSize size)
{
    DibShape shape;
    if (!ShapeOf(dib, shape) || !QRect(0, 0, shape._width, shape._height).contains(source))
        return QImage();
    const std::vector<QRgb> colours = ColourTable(dib, palette);
    const std::vector<Span> columns = Spans(source.width(), size.width(), false);
    const std::vector<Span> rows = Spans(source.height(), size.height(), false);
    QImage sampled(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const int dib_row = shape._height - 1 - (source.top() + rows[static_cast<size_t>(y)]._from);
        const unsigned char *row = dib._bits + dib_row * shape._row_bytes;
        auto *out = reinterpret_cast<QRgb *>(sampled.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            out[x] = DibPixel(row, source.left() + columns[static_cast<size_t>(x)]._from,
                              shape._bits, colours);
    }
    return sampled;
}

// A text's glyphs as its layout places them and its width, kept for the next draws of the same
// text in the same font: a label's halo draws it five times over, the leaders' letters are a
// handful of texts drawn hundreds of times a redraw, and shaping or measuring a text costs more
// than drawing it. The runs put the same pixels as the painter's own drawing of the text.
struct TextRuns
{
    QString _text;
    QFont _font;
    bool _laid_out = false;
    QList<QGlyphRun> _runs; // empty where the painter's own drawing is kept
    qreal _ascent = 0; // of the laid-out line: the runs' baseline lies that far below their top
    int _advance = -1; // the metrics' width, once asked for
};

// The last few texts, the oldest given up for a new one.
struct KeptTexts
{
    static constexpr std::size_t Count = 8;
    std::array<TextRuns, Count> _texts;
    std::size_t _next = 0;
};

KeptTexts &TheKeptTexts()
{
    // Never destroyed: the runs hold the font's glyph engine, which must not outlive the
    // application's font database at exit.
    thread_local auto *kept = new KeptTexts;
    return *kept;
}

// The kept entry of the text in the font, a fresh one taking the oldest's place if none.
TextRuns &KeptText(const QString &text, const QFont &font)
{
    KeptTexts &kept = TheKeptTexts();
    for (TextRuns &entry : kept._texts)
        if (entry._text == text && !entry._text.isEmpty() && entry._font == font) return entry;
    TextRuns &entry = kept._texts[kept._next];
    kept._next = (kept._next + 1) % KeptTexts::Count;
    entry = TextRuns{};
    entry._text = text;
    entry._font = font;
    return entry;
}

// The text's width in the font as its metrics give it, kept.
int AdvanceOf(const QString &text, const QFont &font, const QFontMetrics &metrics)
{
    if (text.isEmpty()) return 0;
    TextRuns &entry = KeptText(text, font);
    if (entry._advance < 0) entry._advance = metrics.horizontalAdvance(text);
    return entry._advance;
}

// The kept runs of the text, laid out now if they are not kept; null where the painter's own
// drawing is kept: line breaks and controls (a layout would break lines there) and lines drawn
// over or under the text.
const TextRuns *RunsOf(const QString &text, const QFont &font)
{
    if (text.isEmpty() || font.underline() || font.strikeOut() || font.overline()) return nullptr;
    TextRuns &entry = KeptText(text, font);
    if (entry._laid_out) return entry._runs.isEmpty() ? nullptr : &entry;
    entry._laid_out = true;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return nullptr;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return nullptr;
    }
    // No wrapping: the whole text on the one line, as the painter draws it.
    line.setLineWidth(1 << 20);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    entry._runs = layout.glyphRuns();
    entry._ascent = line.ascent();
    return entry._runs.isEmpty() ? nullptr : &entry;
}

// A solid line's pixels as offsets from its start. They depend only on its step and pen: every
// place it can lie is a whole number of pixels from any other. Worked out once per step on a
// scratch image with the same painting as the line itself, then written straight into the
// surface: a hex outline's few steps recur thousands of times a redraw.
struct LineStampKey
{
    int _dx;
    int _dy;
    int _width;
    bool operator==(const LineStampKey &) const = default;
};

struct LineStampHash
{
    std::size_t operator()(const LineStampKey &key) const
    {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(key._dx & 0xFFFFFF) << 40) ^
                                          (static_cast<std::uint64_t>(key._dy & 0xFFFFFF) << 16) ^
                                          static_cast<std::uint64_t>(key._width & 0xFFFF));
    }
};

// Steps of arbitrary lines (arrows) would grow it without end: it starts again when full.
constexpr std::size_t LineStampLimit = 4096;
// Longer lines are drawn by the painter: their scratch image would cost more than it saves.
constexpr int LineStampReach = 512;
bool line_stamps = true;
bool opaque_runs = true;

// Copies n pixels. A map's cells are rows of a few to a few dozen pixels: short copies go by
// overlapping 16-byte moves, as many from the end as from the start, rather than through a call
// of memcpy for each.
inline void CopyPixels(const QRgb *in, QRgb *out, int n)
{
#if defined(__SSE2__)
    const auto load = [in](int at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
    };
    const auto store = [out](int at, __m128i four) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), four);
    };
    if (n < 4) {
        // Not a loop: the compiler would make it a call of memcpy again.
        if (n > 0) out[0] = in[0];
        if (n > 1) out[1] = in[1];
        if (n > 2) out[2] = in[2];
        return;
    }
    if (n <= 8) {
        const __m128i a = load(0);
        const __m128i b = load(n - 4);
        store(0, a);
        store(n - 4, b);
        return;
    }
    if (n <= 16) {
        const __m128i a = load(0);
        const __m128i b = load(4);
        const __m128i c = load(n - 8);
        const __m128i d = load(n - 4);
        store(0, a);
        store(4, b);
        store(n - 8, c);
        store(n - 4, d);
        return;
    }
#endif
    std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(QRgb));
}

// The opaque runs of the picture's part that lands on area (its top-left pixel at from), cut to
// the part's columns, copied into the target's rows.
void CopyOpaqueRuns(QRgb *target_bits, qsizetype row_bytes, const QRect &area,
                    const QImage &picture, QPoint from, const XCOpaqueRuns &runs)
{
    auto *out_row = reinterpret_cast<uchar *>(target_bits) + area.top() * row_bytes +
                    static_cast<qsizetype>(area.left()) * sizeof(QRgb);
    const int from_left = from.x();
    const int from_right = from.x() + area.width();
    const qsizetype picture_row_bytes = picture.bytesPerLine();
    const uchar *in_row = picture.constBits() + from.y() * picture_row_bytes;
    const int *first = runs._first.data() + from.y();
    const XCOpaqueRuns::Run *all = runs._runs.data();
    for (int y = 0; y < area.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(in_row);
        // The pixel where the part's left column lands.
        auto *out = reinterpret_cast<QRgb *>(out_row);
        const XCOpaqueRuns::Run *last = all + first[y + 1];
        // The first run that ends inside the part (a sheet's row holds all its cells' runs).
        const XCOpaqueRuns::Run *run =
            std::upper_bound(all + first[y], last, from_left,
                             [](int at, const XCOpaqueRuns::Run &r) { return at < r._to; });
        for (; run != last && run->_from < from_right; ++run) {
            const int at = std::max(run->_from, from_left);
            CopyPixels(in + at, out + (at - from_left), std::min(run->_to, from_right) - at);
        }
        in_row += picture_row_bytes;
        out_row += row_bytes;
    }
}

void DrawWideLine(QPainter &p, QPoint from, QPoint to, const QColor &colour, int width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
}

// Thin lines start on their first pixel and stop short of their end, as callers join them, and
// take the pixel nearest the true line in every step. Qt steps along the longer axis from the
// lower end and takes the pixel under the line where a step's half-way point is when the line
// climbs in the other axis, where the step starts when it does not; shifted by half a pixel to
// match, its line is nearest-pixel, and leaves out its lower end when climbing, its upper end
// otherwise. When that end is the line's start, the start is added and the end kept out.
struct ThinLineShape
{
    QLineF _line;
    bool _along_x;
    bool _start_left_out;
};

ThinLineShape ShapeOfThinLine(QPoint from, QPoint to)
{
    const QPoint step = to - from;
    const bool along_x = std::abs(step.x()) >= std::abs(step.y());
    const int major = along_x ? step.x() : step.y();
    const int minor = along_x ? step.y() : step.x();
    // Seen from the lower end along the longer axis.
    const bool climbing = (major > 0) == (minor > 0) && minor != 0;
    const QPointF shift = climbing ? PixelCentre : along_x ? QPointF(0, 0.5) : QPointF(0.5, 0);
    return {QLineF(QPointF(from) + shift, QPointF(to) + shift), along_x, climbing == (major > 0)};
}

LineStamp MakeLineStamp(QPoint step, int width)
{
    const int pad = width + 2;
    QImage scratch(std::abs(step.x()) + 2 * pad + 1, std::abs(step.y()) + 2 * pad + 1,
                   QImage::Format_RGB32);
    scratch.fill(BlackPixel);
    const QPoint from(step.x() < 0 ? pad - step.x() : pad, step.y() < 0 ? pad - step.y() : pad);
    const QPoint to = from + step;
    const QColor white = QColor::fromRgb(WhitePixel);
    bool end_left_out = false;
    {
        QPainter p(&scratch);
        if (width > 1) {
            DrawWideLine(p, from, to, white, width);
        } else if (from != to) {
            const ThinLineShape shape = ShapeOfThinLine(from, to);
            p.setPen(QPen(white, 1, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(shape._line);
            if (shape._start_left_out) {
                p.drawPoint(from);
                end_left_out = true;
            }
        }
    }
    LineStamp stamp;
    for (int y = 0; y < scratch.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x) {
            if (row[x] != WhitePixel) continue;
            if (end_left_out && QPoint(x, y) == to) continue;
            stamp._pixels.push_back(QPoint(x, y) - from);
            stamp._bounds |= QRect(QPoint(x, y) - from, QSize(1, 1));
        }
    }
    return stamp;
}

using LineStamps = std::unordered_map<LineStampKey, LineStamp, LineStampHash>;

LineStamps &TheLineStamps()
{
    thread_local LineStamps stamps;
    return stamps;
}

const LineStamp &LineStampOf(QPoint step, int width)
{
    LineStamps &stamps = TheLineStamps();
    const LineStampKey key{step.x(), step.y(), width};
    auto it = stamps.find(key);
    if (it != stamps.end()) return it->second;
    if (stamps.size() >= LineStampLimit) stamps.clear();
    return stamps.emplace(key, MakeLineStamp(step, width)).first->second;
}

// A polyline's pixels as offsets from its first point: the union of its lines' stamps, which is
// what drawing its lines one by one in one colour leaves. A hex grid draws one outline's shape
// tens of thousands of times a redraw: a lookup a hex, not one a side.
constexpr int MaxStampedSteps = 8;

struct PolylineStampKey
{
    int _width = 0;
    int _count = 0;
    std::array<QPoint, MaxStampedSteps> _steps{};
    bool operator==(const PolylineStampKey &) const = default;
};

struct PolylineStampHash
{
    std::size_t operator()(const PolylineStampKey &key) const
    {
        std::uint64_t h = static_cast<std::uint64_t>(key._width) * 31 + key._count;
        for (int i = 0; i < key._count; ++i) {
            const QPoint step = key._steps[static_cast<std::size_t>(i)];
            h = h * 1000003 ^ (static_cast<std::uint64_t>(step.x() & 0xFFFF) << 16 ^
                               static_cast<std::uint64_t>(step.y() & 0xFFFF));
        }
        return std::hash<std::uint64_t>()(h);
    }
};

// Arbitrary polylines would grow it without end: it starts again when full.
constexpr std::size_t PolylineStampLimit = 1024;

struct PolylineStamps
{
    std::unordered_map<PolylineStampKey, LineStamp, PolylineStampHash> _stamps;
    // Most calls in a row draw the same shape.
    const PolylineStampKey *_last_key = nullptr;
    const LineStamp *_last = nullptr;
};

PolylineStamps &ThePolylineStamps()
{
    thread_local PolylineStamps kept;
    return kept;
}

const LineStamp &PolylineStampOf(const PolylineStampKey &key)
{
    PolylineStamps &kept = ThePolylineStamps();
    auto &stamps = kept._stamps;
    const PolylineStampKey *&last_key = kept._last_key;
    const LineStamp *&last = kept._last;
    if (last_key != nullptr && *last_key == key) return *last;
    auto it = stamps.find(key);
    if (it == stamps.end()) {
        if (stamps.size() >= PolylineStampLimit) stamps.clear();
        LineStamp stamp;
        QPoint at(0, 0);
        for (int i = 0; i < key._count; ++i) {
            const QPoint step = key._steps[static_cast<std::size_t>(i)];
            // Copied at once: the next line's look-up may start the lines' table again.
            const LineStamp &line = LineStampOf(step, key._width);
            for (const QPoint &offset : line._pixels)
                stamp._pixels.push_back(at + offset);
            if (!line._pixels.empty()) stamp._bounds |= line._bounds.translated(at);
            at += step;
        }
        std::sort(stamp._pixels.begin(), stamp._pixels.end(), [](QPoint a, QPoint b) {
            return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
        });
        stamp._pixels.erase(std::unique(stamp._pixels.begin(), stamp._pixels.end()),
                            stamp._pixels.end());
        it = stamps.emplace(key, std::move(stamp)).first;
    }
    last_key = &it->first;
    last = &it->second;
    return it->second;
}

} // namespace

QImage DibToImage(const XCDibRef &dib, const XCPalette *palette, const QRect &source)
{
    DibShape shape;
    if (!ShapeOf(dib, shape)) return QImage();
    const QRect area = source.intersected(QRect(0, 0, shape._width, shape._height));
    if (area.isEmpty()) return QImage();
    const std::vector<QRgb> colours = ColourTable(dib, palette);
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        const int dib_row = shape._height - 1 - (area.top() + y);
        const unsigned char *row = dib._bits + dib_row * shape._row_bytes;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        int x = 0;
        if (shape._bits == 24 && std::endian::native == std::endian::little) {
            // Four pixels from three words (blue, green, red byte by byte): the pictures of the
            // window's dialogs and panel are true colour, and a pixel at a time was a tenth of
            // what the start does before the window shows.
            const unsigned char *p = row + 3 * static_cast<std::ptrdiff_t>(area.left());
            for (; x + 4 <= area.width(); x += 4, p += 12) {
                std::uint32_t a = 0;
                std::uint32_t b = 0;
                std::uint32_t c = 0;
                std::memcpy(&a, p, 4);
                std::memcpy(&b, p + 4, 4);
                std::memcpy(&c, p + 8, 4);
                out[x] = 0xFF000000u | (a & 0xFFFFFFu);
                out[x + 1] = 0xFF000000u | a >> 24 | (b & 0xFFFFu) << 8;
                out[x + 2] = 0xFF000000u | b >> 16 | (c & 0xFFu) << 16;
                out[x + 3] = 0xFF000000u | c >> 8;
            }
        }
        for (; x < area.width(); ++x)
            out[x] = DibPixel(row, area.left() + x, shape._bits, colours);
    }
    return image;
}

XCDCState::XCDCState()
{
    (void)_stock_bitmap.Create(1, 1, true);
    Reset();
}

void XCDCState::Reset()
{
    _now = Saved{&_stock_bitmap, XCPen{}, XCBrush{},        XCFont{},     nullptr,   BlackColour,
                 WhiteColour,    OPAQUE,  TA_LEFT | TA_TOP, BLACKONWHITE, ALTERNATE, QPoint(),
                 std::nullopt,   {},      QPoint()};
    _saved.clear();
}

XCSurfacePainter::XCSurfacePainter(QImage &image)
    : _own(std::make_unique<QPainter>(&image))
    , _painter(_own.get())
{}

XCSurfacePainter::XCSurfacePainter(QPainter &window)
    : _painter(&window)
{
    // The window's painter comes back to its owner as it was given.
    _painter->save();
    _painter->resetTransform();
    _painter->setRenderHint(QPainter::Antialiasing, false);
}

XCSurfacePainter::~XCSurfacePainter()
{
    if (_own == nullptr) _painter->restore();
}

QPainter &XCSurfacePainter::Use(const std::optional<QRegion> &clip, QPoint origin,
                                QPainter::CompositionMode mode)
{
    if (!_clip_known || _clip != clip) {
        // A clip is given in the painter's logical pixels: set it with no origin in effect.
        _painter->resetTransform();
        _origin = QPoint();
        if (clip)
            _painter->setClipRegion(*clip);
        else
            _painter->setClipping(false);
        _clip = clip;
        _clip_known = true;
    }
    if (origin != _origin) {
        _painter->setTransform(QTransform::fromTranslate(origin.x(), origin.y()));
        _origin = origin;
    }
    _painter->setCompositionMode(mode);
    return *_painter;
}

void XCSurfacePainter::UseFont(const QFont &font)
{
    // Setting a font resolves it again each time, which costs as much as drawing a short text.
    if (_font && *_font == font) return;
    _painter->setFont(font);
    _font = font;
}

XCDC::XCDC() = default;

XCDC::XCDC(QPainter *painter, QSize size)
    : _state(std::make_unique<XCDCState>())
    , _painter(painter)
    , _window(painter == nullptr ? nullptr : std::make_unique<XCSurfacePainter>(*painter))
    , _window_size(size)
{
    _state->_now._bitmap = nullptr;
}

XCDC::~XCDC() = default;

void XCDC::Attach(std::unique_ptr<XCDCState> state)
{
    _state = std::move(state);
}

std::unique_ptr<XCDCState> XCDC::Detach()
{
    return std::move(_state);
}

XCDeviceBitmap *XCDC::SelectObject(XCDeviceBitmap *bitmap)
{
    if (!_state || _painter != nullptr || bitmap == nullptr) return nullptr;
    return std::exchange(_state->_now._bitmap, bitmap);
}

XCPen XCDC::SelectObject(const XCPen &pen)
{
    return _state ? std::exchange(_state->_now._pen, pen) : XCPen{};
}

XCBrush XCDC::SelectObject(const XCBrush &brush)
{
    return _state ? std::exchange(_state->_now._brush, brush) : XCBrush{};
}

XCFont XCDC::SelectObject(const XCFont &font)
{
    return _state ? std::exchange(_state->_now._font, font) : XCFont{};
}

const XCPalette *XCDC::SelectPalette(const XCPalette *palette, bool)
{
    return _state ? std::exchange(_state->_now._palette, palette) : nullptr;
}

XCDeviceBitmap *XCDC::SelectedBitmap() const
{
    return _state ? _state->_now._bitmap : nullptr;
}

const XCPen &XCDC::Pen() const
{
    return _state->_now._pen;
}
const XCBrush &XCDC::Brush() const
{
    return _state->_now._brush;
}
const XCFont &XCDC::Font() const
{
    return _state->_now._font;
}

Colour XCDC::SetTextColor(Colour colour)
{
    return _state ? std::exchange(_state->_now._text_colour, colour) : InvalidColour;
}

Colour XCDC::GetTextColor() const
{
    return _state ? _state->_now._text_colour : InvalidColour;
}

Colour XCDC::SetBkColor(Colour colour)
{
    return _state ? std::exchange(_state->_now._bk_colour, colour) : InvalidColour;
}

Colour XCDC::GetBkColor() const
{
    return _state ? _state->_now._bk_colour : InvalidColour;
}

int XCDC::SetBkMode(int mode)
{
    return _state ? std::exchange(_state->_now._bk_mode, mode) : 0;
}

int XCDC::SetTextAlign(int align)
{
    return _state ? std::exchange(_state->_now._text_align, align) : 0;
}

int XCDC::SetStretchBltMode(int mode)
{
    if (!_state || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(_state->_now._stretch_mode, mode);
}

int XCDC::GetStretchBltMode() const
{
    return _state ? _state->_now._stretch_mode : 0;
}

int XCDC::SetPolyFillMode(int mode)
{
    if (!_state || (mode != ALTERNATE && mode != WINDING)) return 0;
    return std::exchange(_state->_now._fill_mode, mode);
}

QPoint XCDC::SetViewportOrg(int x, int y)
{
    return _state ? std::exchange(_state->_now._origin, QPoint(x, y)) : QPoint();
}

QPoint XCDC::GetViewportOrg() const
{
    return _state ? _state->_now._origin : QPoint();
}

void XCDC::SelectClipRgn(const XCRegion *region)
{
    if (!_state) return;
    if (region == nullptr)
        _state->_now._clip.reset();
    else
        _state->_now._clip = region->ToQRegion();
}

void XCDC::PushClip(const XCRegion &region)
{
    if (!_state) return;
    std::vector<QRegion> &stack = _state->_now._clip_stack;
    QRegion top = region.ToQRegion();
    if (!stack.empty()) top = top.intersected(stack.back());
    stack.push_back(top);
    _state->_now._clip = top;
}

void XCDC::PopClip()
{
    if (!_state) return;
    std::vector<QRegion> &stack = _state->_now._clip_stack;
    if (!stack.empty()) stack.pop_back();
    if (stack.empty())
        _state->_now._clip.reset();
    else
        _state->_now._clip = stack.back();
}

int XCDC::ClipDepth() const
{
    return _state ? static_cast<int>(_state->_now._clip_stack.size()) : 0;
}

bool XCDC::IsVisible(int x, int y) const
{
    if (!_state) return false;
    const QPoint device = QPoint(x, y) + _state->_now._origin;
    return !_state->_now._clip || _state->_now._clip->contains(device);
}

int XCDC::SaveDC()
{
    if (!_state) return 0;
    _state->_saved.push_back(_state->_now);
    return static_cast<int>(_state->_saved.size());
}

bool XCDC::RestoreDC(int saved)
{
    if (!_state) return false;
    const int count = static_cast<int>(_state->_saved.size());
    const int n = saved < 0 ? count + 1 + saved : saved;
    if (n < 1 || n > count) return false;
    _state->_now = _state->_saved[static_cast<size_t>(n - 1)];
    _state->_saved.resize(static_cast<size_t>(n - 1));
    return true;
}

QImage *XCDC::TargetImage() const
{
    if (!_state || _painter != nullptr || _state->_now._bitmap == nullptr) return nullptr;
    // Not Image(): that would close the painter this context keeps open on the pixels.
    return &_state->_now._bitmap->_image;
}

bool XCDC::TargetIsMonochrome() const
{
    return TargetImage() != nullptr && _state->_now._bitmap->IsMonochrome();
}

Colour XCDC::Drawable(Colour colour) const
{
    if (!TargetIsMonochrome()) return colour & ColourMask;
    return FromPixel(MonochromePixel(ToPixel(colour)));
}

XCSurfacePainter *XCDC::Surface()
{
    if (!_state) return nullptr;
    if (_window != nullptr) return _window.get();
    XCDeviceBitmap *bitmap = _state->_now._bitmap;
    if (bitmap == nullptr || bitmap->IsNull()) return nullptr;
    return &bitmap->Surface();
}

// Runs a drawing step on the surface's painter set up with the clip (device pixels) and the
// origin.
template <typename Draw>
bool XCDC::Paint(Draw draw)
{
    XCSurfacePainter *surface = Surface();
    if (surface == nullptr) return false;
    draw(surface->Use(_state->_now._clip, _state->_now._origin), *surface);
    return true;
}

QRect XCDC::Visible(const QRect &to, QPoint from_at, QSize source_size) const
{
    const QImage *target = TargetImage();
    const QSize target_size = _painter != nullptr ? _window_size
                              : target != nullptr ? target->size()
                                                  : QSize();
    // Edges as numbers: a map's redraw asks this for every one of tens of thousands of cells.
    int left = std::max(to.left(), 0);
    int top = std::max(to.top(), 0);
    int right = std::min(to.left() + to.width(), target_size.width());
    int bottom = std::min(to.top() + to.height(), target_size.height());
    // Nothing outside the clip is put: a picture drawn there is left out before the painter
    // works through it (a map's redraw offers many sprites that reach into the part drawn from
    // outside it, or not at all).
    const std::optional<QRegion> &clip = _state->_now._clip;
    if (clip) {
        const QRect box = clip->boundingRect();
        left = std::max(left, box.left());
        top = std::max(top, box.top());
        right = std::min(right, box.left() + box.width());
        bottom = std::min(bottom, box.top() + box.height());
    }
    if (source_size.isValid()) {
        const QPoint source_at = to.topLeft() - from_at;
        left = std::max(left, source_at.x());
        top = std::max(top, source_at.y());
        right = std::min(right, source_at.x() + source_size.width());
        bottom = std::min(bottom, source_at.y() + source_size.height());
    }
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

bool XCDC::Blit(const QRect &to, const QImage &from, QPoint from_at, bool from_monochrome,
                Colour from_bk, std::uint32_t rop)
{
    if (!_state || !IsKnownRop(rop)) return false;
    const XCDCState::Saved &now = _state->_now;
    const bool with_source = NeedsSource(rop);
    const QRect area = Visible(to, from_at, with_source ? from.size() : QSize());
    if (area.isEmpty() || (rop == PATCOPY && now._brush._hollow)) return true;
    const QImage *target = TargetImage();
    XCSurfacePainter *surface = Surface();
    if (surface == nullptr) return false;

    if (!with_source) {
        const QRgb fill = rop == PATCOPY     ? ToPixel(Drawable(now._brush._colour))
                          : rop == BLACKNESS ? BlackPixel
                                             : WhitePixel;
        surface->Use(now._clip, QPoint(), QPainter::CompositionMode_Source).fillRect(area, fill);
        return true;
    }

    QRect part(area.topLeft() - to.topLeft() + from_at, area.size());
    const QImage *source = &from;
    QImage converted;
    const bool to_monochrome = TargetIsMonochrome();
    if (from_monochrome && !to_monochrome) {
        converted =
            MonochromeToColour(from, part, ToPixel(now._text_colour), ToPixel(now._bk_colour));
    } else if (!from_monochrome && to_monochrome) {
        converted = ColourToMonochrome(from, part, ToPixel(from_bk) & ColourMask);
    } else if (target != nullptr && from.constBits() == target->constBits()) {
        // A copy within one bitmap reads from a copy of its source part, so it behaves as a move.
        converted = from.copy(part);
    }
    if (!converted.isNull()) {
        source = &converted;
        part.moveTopLeft(QPoint(0, 0));
    }
    surface->Use(now._clip, QPoint(), CopyMode(rop)).drawImage(area.topLeft(), *source, part);
    return true;
}

XCOpaqueRuns XCOpaqueRuns::Of(const QImage &picture)
{
    XCOpaqueRuns runs;
    runs._first.reserve(static_cast<size_t>(picture.height()) + 1);
    // The sizes once: the picture's own calls are not inlined, and a sheet has millions of
    // pixels.
    const int width = picture.width();
    const int height = picture.height();
    for (int y = 0; y < height; ++y) {
        runs._first.push_back(static_cast<int>(runs._runs.size()));
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < width;) {
            while (x < width && row[x] == 0)
                ++x;
            const int from = x;
            while (x < width && row[x] != 0)
                ++x;
            if (x > from) runs._runs.push_back({from, x});
        }
    }
    runs._first.push_back(static_cast<int>(runs._runs.size()));
    return runs;
}

bool XCDC::DrawMasked(int x, int y, int width, int height, const QImage &picture, int source_x,
                      int source_y, const XCOpaqueRuns *runs)
{
    if (!_state || width <= 0 || height <= 0 || picture.isNull()) return false;
    const XCDCState::Saved &now = _state->_now;
    QImage *target = TargetImage();
    if ((target != nullptr && now._bitmap->IsMonochrome()) ||
        ToPixel(now._text_colour) != BlackPixel || ToPixel(now._bk_colour) != WhitePixel)
        return false;
    const QRect to(QPoint(x, y) + now._origin, QSize(width, height));
    const QPoint from_at(source_x, source_y);
    const QRect area = Visible(to, from_at, picture.size());
    if (area.isEmpty()) return _window != nullptr || target != nullptr;
    const QRect part(area.topLeft() - to.topLeft() + from_at, area.size());
    if (opaque_runs && target != nullptr && runs != nullptr && runs->Fits(picture)) {
        // A memory surface: the opaque runs are copied, the transparent pixels left alone, which
        // is what the painter's blending puts; its setting up of every draw costs more than the
        // many small cells of a map themselves.
        // Its own buffer, as the painter writes it: no copy of shared pixels.
        const qsizetype row_bytes = target->bytesPerLine();
        auto *bits = reinterpret_cast<QRgb *>(const_cast<uchar *>(target->constBits()));
        now._bitmap->Changed();
        if (now._clip && now._clip->rectCount() > 1) {
            // A clip of several rectangles (a hex less the higher ones in front of it): the
            // share of each, as a part of its own.
            for (const QRect &rect : *now._clip) {
                const QRect piece = rect.intersected(area);
                if (!piece.isEmpty())
                    CopyOpaqueRuns(bits, row_bytes, piece, picture,
                                   part.topLeft() + (piece.topLeft() - area.topLeft()), *runs);
            }
            return true;
        }
        if (part.left() == 0 && part.width() == picture.width()) {
            // The picture's whole width, as a map's cells mostly are: every run of a row is
            // copied as it stands, without looking for the part's first or cutting their ends.
            auto *out_row = reinterpret_cast<uchar *>(bits) + area.top() * row_bytes +
                            static_cast<qsizetype>(area.left()) * sizeof(QRgb);
            const qsizetype picture_row_bytes = picture.bytesPerLine();
            const uchar *in_row = picture.constBits() + part.top() * picture_row_bytes;
            const int *first = runs->_first.data() + part.top();
            const XCOpaqueRuns::Run *all = runs->_runs.data();
            for (int y = 0; y < area.height(); ++y) {
                const auto *in = reinterpret_cast<const QRgb *>(in_row);
                auto *out = reinterpret_cast<QRgb *>(out_row);
                for (const XCOpaqueRuns::Run *run = all + first[y], *last = all + first[y + 1];
                     run != last; ++run)
                    CopyPixels(in + run->_from, out + run->_from, run->_to - run->_from);
                in_row += picture_row_bytes;
                out_row += row_bytes;
            }
            return true;
        }
        CopyOpaqueRuns(bits, row_bytes, area, picture, part.topLeft(), *runs);
        return true;
    }
    XCSurfacePainter *surface = Surface();
    if (surface == nullptr) return false;
    QPainter &p = surface->Use(now._clip, QPoint());
    // The whole picture takes Qt's shortest way.
    if (part == picture.rect())
        p.drawImage(area.topLeft(), picture);
    else
        p.drawImage(area.topLeft(), picture, part);
    return true;
}

bool XCDC::BitBlt(int x, int y, int width, int height, const XCDC *source, int source_x,
                  int source_y, std::uint32_t rop)
{
    if (!_state || width <= 0 || height <= 0) return false;
    const QRect to(QPoint(x, y) + _state->_now._origin, QSize(width, height));
    if (!NeedsSource(rop)) return Blit(to, QImage(), QPoint(), false, WhiteColour, rop);
    const QImage *image = source == nullptr ? nullptr : source->TargetImage();
    if (image == nullptr) return false;
    const QPoint from = QPoint(source_x, source_y) + source->GetViewportOrg();
    if (source->TargetIsMonochrome() && !TargetIsMonochrome()) {
        // A mask onto a colour surface: its colours kept with the bitmap, not made at each copy.
        const QImage &colours = source->_state->_now._bitmap->InColours(
            ToPixel(_state->_now._text_colour), ToPixel(_state->_now._bk_colour));
        return Blit(to, colours, from, false, source->GetBkColor(), rop);
    }
    return Blit(to, *image, from, source->TargetIsMonochrome(), source->GetBkColor(), rop);
}

bool XCDC::StretchBlt(int x, int y, int width, int height, const XCDC *source, int source_x,
                      int source_y, int source_width, int source_height, std::uint32_t rop)
{
    if (!_state || width <= 0 || height <= 0 || source_width <= 0 || source_height <= 0)
        return false;
    if (width == source_width && height == source_height)
        return BitBlt(x, y, width, height, source, source_x, source_y, rop);
    if (!NeedsSource(rop)) return PatBlt(x, y, width, height, rop);
    const QImage *image = source == nullptr ? nullptr : source->TargetImage();
    if (image == nullptr) return false;
    const QRect from(QPoint(source_x, source_y) + source->GetViewportOrg(),
                     QSize(source_width, source_height));
    const QRect to(QPoint(x, y) + _state->_now._origin, QSize(width, height));
    const QRect kept = from.intersected(QRect(QPoint(0, 0), image->size()));
    if (kept.isEmpty()) return true;
    // The part of the destination that the kept source maps to, in proportion.
    auto map = [](int offset, int to_size, int from_size) {
        return static_cast<int>(static_cast<long long>(offset) * to_size / from_size);
    };
    const int left = to.left() + map(kept.left() - from.left(), width, source_width);
    const int right =
        to.left() + map(kept.left() + kept.width() - from.left(), width, source_width);
    const int top = to.top() + map(kept.top() - from.top(), height, source_height);
    const int bottom =
        to.top() + map(kept.top() + kept.height() - from.top(), height, source_height);
    if (right <= left || bottom <= top) return true;
    const bool monochrome = source->TargetIsMonochrome();
    const QSize size(right - left, bottom - top);
    const int mode = _state->_now._stretch_mode;
    const bool merges = (mode == BLACKONWHITE || mode == WHITEONBLACK) &&
                        (size.width() < kept.width() || size.height() < kept.height());
    const bool to_colours = monochrome && !TargetIsMonochrome() && !merges;
    // A mask picks its nearest pixels, which its colours kept with the bitmap give as well.
    const QImage *pixels =
        to_colours ? &source->_state->_now._bitmap->InColours(ToPixel(_state->_now._text_colour),
                                                              ToPixel(_state->_now._bk_colour))
                   : image;
    QImage *target = TargetImage();
    const std::optional<QRegion> &clip = _state->_now._clip;
    if (!merges && (mode != HALFTONE || monochrome) &&
        (to_colours || monochrome == TargetIsMonochrome()) && target != nullptr &&
        target->constBits() != pixels->constBits() && (!clip || clip->rectCount() <= 1)) {
        // Nearest pixels into a memory surface inside one clip rectangle: each picked pixel is
        // combined straight into the surface, with no scaled copy drawn afterwards.
        const QRect area = Visible(QRect(QPoint(left, top), size), QPoint(), QSize());
        if (area.isEmpty()) return true;
        const std::vector<Span> columns = Spans(kept.width(), size.width(), false);
        const std::vector<Span> rows = Spans(kept.height(), size.height(), false);
        auto *bits = const_cast<uchar *>(target->constBits());
        _state->_now._bitmap->Changed();
        const qsizetype row_bytes = target->bytesPerLine();
        const uchar *from_bits = pixels->constBits();
        const qsizetype from_row_bytes = pixels->bytesPerLine();
        for (int y = area.top(); y < area.top() + area.height(); ++y) {
            const int from_row = kept.top() + rows[static_cast<size_t>(y - top)]._from;
            const auto *in =
                reinterpret_cast<const QRgb *>(from_bits + from_row * from_row_bytes) + kept.left();
            auto *out = reinterpret_cast<QRgb *>(bits + y * row_bytes);
            for (int x = area.left(); x < area.left() + area.width(); ++x) {
                const QRgb pixel = in[columns[static_cast<size_t>(x - left)]._from] | BlackPixel;
                out[x] = rop == SRCAND ? out[x] & pixel : rop == SRCPAINT ? out[x] | pixel : pixel;
            }
        }
        return true;
    }
    if (to_colours)
        return Blit(QRect(QPoint(left, top), size), ScaleNearest(*pixels, kept, size), QPoint(),
                    false, source->GetBkColor(), rop);
    const QImage scaled = Scale(*image, kept, size, mode, monochrome);
    return Blit(QRect(QPoint(left, top), size), scaled, QPoint(), monochrome, source->GetBkColor(),
                rop);
}

bool XCDC::PatBlt(int x, int y, int width, int height, std::uint32_t rop)
{
    if (!_state || width <= 0 || height <= 0 || NeedsSource(rop)) return false;
    return Blit(QRect(QPoint(x, y) + _state->_now._origin, QSize(width, height)), QImage(),
                QPoint(), false, WhiteColour, rop);
}

bool XCDC::SetDIBitsToDevice(int x, int y, int width, int height, int source_x, int source_y,
                             const XCDibRef &dib)
{
    if (!_state || width <= 0 || height <= 0) return false;
    const QRect wanted(source_x, source_y, width, height);
    const QImage part = DibToImage(dib, _state->_now._palette, wanted);
    if (part.isNull()) return false;
    // Pixels of the wanted rectangle that lie outside the picture are left alone.
    const QPoint shift = QPoint(std::max(0, -source_x), std::max(0, -source_y));
    const QRect to(QPoint(x, y) + shift + _state->_now._origin, part.size());
    return Blit(to, part, QPoint(), false, WhiteColour, SRCCOPY);
}

bool XCDC::StretchDIBits(int x, int y, int width, int height, int source_x, int source_y,
                         int source_width, int source_height, const XCDibRef &dib,
                         std::uint32_t rop)
{
    if (!_state || source_width <= 0 || source_height <= 0) return false;
    // A stretch that picks the nearest pixels reads only those, when the source is all picture.
    const int mode = _state->_now._stretch_mode;
    const bool merges = mode == HALFTONE || ((mode == BLACKONWHITE || mode == WHITEONBLACK) &&
                                             (width < source_width || height < source_height));
    if (!merges && width > 0 && height > 0 && NeedsSource(rop)) {
        const QImage sampled = DibSampled(dib, _state->_now._palette,
                                          QRect(source_x, source_y, source_width, source_height),
                                          QSize(width, height));
        if (!sampled.isNull())
            return Blit(QRect(QPoint(x, y) + _state->_now._origin, sampled.size()), sampled,
                        QPoint(), false, WhiteColour, rop);
    }
    const QImage part = DibToImage(dib, _state->_now._palette,
                                   QRect(source_x, source_y, source_width, source_height));
    if (part.isNull()) return false;
    XCDeviceBitmap bitmap;
    if (!bitmap.Attach(part)) return false;
    XCDC from;
    from.Attach(std::make_unique<XCDCState>());
    from.SelectObject(&bitmap);
    // The cut picture starts at the wanted rectangle's first pixel inside the picture.
    return StretchBlt(x, y, width, height, &from, std::min(0, source_x), std::min(0, source_y),
                      source_width, source_height, rop);
}

bool XCDC::SetDIBits(XCDeviceBitmap &bitmap, const XCDibRef &dib) const
{
    DibShape shape;
    if (bitmap.IsNull() || !ShapeOf(dib, shape)) return false;
    const QImage picture = DibToImage(dib, _state ? _state->_now._palette : nullptr,
                                      QRect(0, 0, shape._width, shape._height));
    QImage &image = bitmap.Image();
    const int rows = std::min(image.height(), picture.height());
    const int columns = std::min(image.width(), picture.width());
    for (int k = 0; k < rows; ++k) {
        const auto *in =
            reinterpret_cast<const QRgb *>(picture.constScanLine(picture.height() - 1 - k));
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(image.height() - 1 - k));
        for (int x = 0; x < columns; ++x)
            out[x] = bitmap.IsMonochrome() ? MonochromePixel(in[x]) : in[x];
    }
    return true;
}

bool XCDC::GetDIBits(const XCDeviceBitmap &bitmap, const XCDibRef &dib) const
{
    DibShape shape;
    if (bitmap.IsNull() || !ShapeOf(dib, shape) || dib._usage != DIB_RGB_COLORS) return false;
    const std::vector<QRgb> table = ColourTable(dib, nullptr);
    if (shape._bits != 24 && table.empty()) return false;
    std::unordered_map<QRgb, int> found;
    const QImage &image = bitmap.Image();
    const int rows = std::min(image.height(), shape._height);
    const int columns = std::min(image.width(), shape._width);
    for (int k = 0; k < rows; ++k) {
        const auto *in =
            reinterpret_cast<const QRgb *>(image.constScanLine(image.height() - 1 - k));
        unsigned char *row = dib._bits + k * shape._row_bytes;
        for (int x = 0; x < columns; ++x) {
            const QRgb pixel = in[x] | BlackPixel;
            if (shape._bits == 24) {
                row[3 * x] = static_cast<unsigned char>(qBlue(pixel));
                row[3 * x + 1] = static_cast<unsigned char>(qGreen(pixel));
                row[3 * x + 2] = static_cast<unsigned char>(qRed(pixel));
                continue;
            }
            auto it = found.find(pixel);
            if (it == found.end()) it = found.emplace(pixel, NearestIndex(table, pixel)).first;
            PutIndex(row, x, shape._bits, it->second);
        }
    }
    return true;
}

void XCDC::UseOpaqueRuns(bool use)
{
    opaque_runs = use;
}

void XCDC::UseLineStamps(bool use)
{
    line_stamps = use;
}

void XCDC::ForgetKeptDrawing()
{
    KeptTexts &texts = TheKeptTexts();
    texts._texts.fill(TextRuns{});
    texts._next = 0;
    TheLineStamps().clear();
    PolylineStamps &polylines = ThePolylineStamps();
    polylines._stamps.clear();
    polylines._last_key = nullptr;
    polylines._last = nullptr;
}

QPoint XCDC::MoveTo(int x, int y)
{
    return _state ? std::exchange(_state->_now._position, QPoint(x, y)) : QPoint();
}

void XCDC::LineFrom(QPoint from, QPoint to)
{
    if (LineWithoutPainter(from, to)) return;
    const XCPen &pen = _state->_now._pen;
    const QColor colour = QColor::fromRgb(ToPixel(Drawable(pen._colour)));
    const bool thin = pen._width <= 1;
    if (thin && (pen._style == PS_DASH || pen._style == PS_DOT)) {
        PatternLine(from, to, pen, colour);
        return;
    }
    if (!thin) {
        Paint([&](QPainter &p, XCSurfacePainter &) {
            DrawWideLine(p, from, to, colour, pen._width);
        });
        return;
    }
    ThinLine(from, to, colour);
}

bool XCDC::LineWithoutPainter(QPoint from, QPoint to)
{
    const XCPen &pen = _state->_now._pen;
    if (pen.IsNull()) return true;
    // A line whose box, widened by its pen, misses the clip puts no pixel there.
    const int pad = std::max(pen._width, 1) + 2;
    const QRect box = QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                            QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())))
                          .adjusted(-pad, -pad, pad, pad)
                          .translated(_state->_now._origin);
    const std::optional<QRegion> &clip = _state->_now._clip;
    if (clip && !box.intersects(clip->boundingRect())) return true;
    const bool thin = pen._width <= 1;
    const bool patterned = thin && (pen._style == PS_DASH || pen._style == PS_DOT);
    if (!patterned && StampLine(from, to, thin ? 1 : pen._width, PenPixel(pen))) return true;
    // Nor one that misses the memory surface: a grid's hexes past the view's edges would each
    // open the painter for nothing.
    const QImage *image = TargetImage();
    return image != nullptr && !box.intersects(image->rect());
}

QRgb XCDC::PenPixel(const XCPen &pen) const
{
    // As the painter writes the pen's colour: opaque.
    return ToPixel(Drawable(pen._colour)) | 0xFF000000U;
}

bool XCDC::StampBounds(QRect &bounds) const
{
    QImage *image = TargetImage();
    if (!line_stamps || image == nullptr || image->format() != QImage::Format_RGB32) return false;
    bounds = image->rect();
    const std::optional<QRegion> &clip = _state->_now._clip;
    if (clip) bounds &= clip->boundingRect();
    return true;
}

// A solid line into a memory surface as its stamp's pixels, the same pixels the painter puts
// there drawing it whole, also where the surface's edge or the clip cuts it; false, and nothing
// drawn, where the painter must draw it (a window, a long line).
bool XCDC::StampLine(QPoint from, QPoint to, int width, QRgb value)
{
    const QPoint step = to - from;
    if (std::abs(step.x()) > LineStampReach || std::abs(step.y()) > LineStampReach) return false;
    QRect bounds;
    if (!StampBounds(bounds)) return false;
    return PutStamp(bounds, LineStampOf(step, width), from + _state->_now._origin, value);
}

namespace {

// A stamp's pixels at a pixel of a surface whose rows are row_pixels long; its offsets for that
// row length are made at the first such use.
void WriteStamp(const LineStamp &stamp, QRgb *at, qsizetype row_pixels, QRgb value)
{
    if (stamp._row_pixels != row_pixels) {
        stamp._offsets.clear();
        stamp._offsets.reserve(stamp._pixels.size());
        for (const QPoint &offset : stamp._pixels)
            stamp._offsets.push_back(offset.y() * row_pixels + offset.x());
        stamp._row_pixels = row_pixels;
    }
    for (const qsizetype offset : stamp._offsets)
        at[offset] = value;
}

// The pixels of a stamp at a pixel that lie within bounds and the region (when given), as the
// whole line puts them there: a line cut by a clip or the surface's edge puts the same pixels
// as drawn whole, so that a part of a picture redrawn equals the whole (the painter's cut line
// is stepped again from the cut and may take other pixels next to it).
void WriteStampCut(const LineStamp &stamp, QRgb *bits, qsizetype row_pixels, QPoint at,
                   QRgb value, const QRect &bounds, const QRegion *region)
{
    for (const QPoint &offset : stamp._pixels) {
        const QPoint pixel = at + offset;
        if (!bounds.contains(pixel) || (region != nullptr && !region->contains(pixel))) continue;
        bits[pixel.y() * row_pixels + pixel.x()] = value;
    }
}

// Whether the box moved by at lies within bounds (both non-empty).
bool Within(const QRect &bounds, const QRect &box, QPoint at)
{
    return box.left() + at.x() >= bounds.left() && box.right() + at.x() <= bounds.right() &&
           box.top() + at.y() >= bounds.top() && box.bottom() + at.y() <= bounds.bottom();
}

} // namespace

bool XCDC::PutStamp(const QRect &bounds, const LineStamp &stamp, QPoint at, QRgb value)
{
    const QRect box = stamp._bounds.translated(at);
    if (!box.intersects(bounds)) return true;
    QImage *image = TargetImage();
    // The painter's own buffer, as the painter writes it: no copy of shared pixels.
    auto *bits = reinterpret_cast<QRgb *>(const_cast<uchar *>(image->constBits()));
    _state->_now._bitmap->Changed();
    // Rows of 32-bit pixels: a whole number of pixels long.
    const qsizetype row_pixels = image->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    const std::optional<QRegion> &clip = _state->_now._clip;
    const QRegion *region = clip && clip->rectCount() > 1 ? &*clip : nullptr;
    if (region == nullptr && bounds.contains(box)) {
        WriteStamp(stamp, bits + at.y() * row_pixels + at.x(), row_pixels, value);
        return true;
    }
    WriteStampCut(stamp, bits, row_pixels, at, value, bounds, region);
    return true;
}

const LineStamp *XCDC::PolylineStamp(const QPoint *points, int count) const
{
    const XCPen &pen = _state->_now._pen;
    const bool thin = pen._width <= 1;
    const bool patterned = thin && (pen._style == PS_DASH || pen._style == PS_DOT);
    if (pen.IsNull() || patterned || count > MaxStampedSteps + 1) return nullptr;
    PolylineStampKey key;
    key._width = thin ? 1 : pen._width;
    key._count = count - 1;
    for (int i = 1; i < count; ++i) {
        const QPoint step = points[i] - points[i - 1];
        if (std::abs(step.x()) > LineStampReach || std::abs(step.y()) > LineStampReach)
            return nullptr;
        key._steps[static_cast<std::size_t>(i - 1)] = step;
    }
    return &PolylineStampOf(key);
}

bool XCDC::StampPolyline(const QPoint *points, int count)
{
    QRect bounds;
    if (!StampBounds(bounds)) return false;
    const LineStamp *stamp = PolylineStamp(points, count);
    // A patterned pen or a long step: the lines go one by one, each as it may.
    return stamp != nullptr &&
           PutStamp(bounds, *stamp, points[0] + _state->_now._origin, PenPixel(_state->_now._pen));
}

void XCDC::ThinLine(QPoint from, QPoint to, const QColor &colour)
{
    if (from == to) return;
    if (TargetImage() != nullptr) {
        const std::pair<QPoint, QPoint> line(from, to);
        ThinLines(&line, 1, colour);
        return;
    }
    const ThinLineShape shape = ShapeOfThinLine(from, to);
    const bool along_x = shape._along_x;
    Paint([&](QPainter &p, XCSurfacePainter &surface) {
        p.setPen(QPen(colour, 1, Qt::SolidLine, Qt::FlatCap));
        if (!shape._start_left_out) {
            p.drawLine(shape._line);
            return;
        }
        // A window: the end pixel's column (or row) is clipped away; the line has one pixel in it.
        const QRect box(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                        QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
        const QRect kept =
            along_x ? box.adjusted(to.x() < from.x() ? 1 : 0, 0, to.x() > from.x() ? -1 : 0, 0)
                    : box.adjusted(0, to.y() < from.y() ? 1 : 0, 0, to.y() > from.y() ? -1 : 0);
        p.setClipRect(kept, Qt::IntersectClip);
        p.drawLine(shape._line);
        p.drawPoint(from);
        surface.ForgetClip();
    });
}

void XCDC::ThinLines(const std::pair<QPoint, QPoint> *lines, std::size_t count,
                     const QColor &colour)
{
    QImage *image = TargetImage();
    if (count == 0 || image == nullptr) return;
    // One setting up of the painter for them all: it costs more than a short line.
    Paint([&](QPainter &p, XCSurfacePainter &) {
        p.setPen(QPen(colour, 1, Qt::SolidLine, Qt::FlatCap));
        const QPoint origin = _state->_now._origin;
        for (std::size_t i = 0; i < count; ++i) {
            const auto [from, to] = lines[i];
            if (from == to) continue;
            const ThinLineShape shape = ShapeOfThinLine(from, to);
            if (!shape._start_left_out) {
                p.drawLine(shape._line);
                continue;
            }
            // A memory surface: the end pixel is put back as it was.
            const QPoint device_end = to + origin;
            const bool inside = image->rect().contains(device_end);
            const QRgb kept = inside ? image->pixel(device_end) : 0;
            p.drawLine(shape._line);
            p.drawPoint(from);
            if (inside) image->setPixel(device_end, kept);
        }
    });
}

// Dashed and dotted thin pens step pixel by pixel, the pattern counted from the line's start.
void XCDC::PatternLine(QPoint from, QPoint to, const XCPen &pen, const QColor &colour)
{
    QPolygon dots;
    int x = from.x();
    int y = from.y();
    const int dx = std::abs(to.x() - x);
    const int dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1;
    const int sy = y < to.y() ? 1 : -1;
    int error = dx + dy;
    for (int step = 0; x != to.x() || y != to.y(); ++step) {
        const bool on = pen._style == PS_DASH ? step % (DashOn + DashOff) < DashOn
                                              : step % (DotOn + DotOff) < DotOn;
        if (on) dots << QPoint(x, y);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
    Paint([&](QPainter &p, XCSurfacePainter &) {
        p.setPen(QPen(colour, 1));
        p.drawPoints(dots);
    });
}

bool XCDC::LineTo(int x, int y)
{
    if (!_state) return false;
    LineFrom(_state->_now._position, QPoint(x, y));
    _state->_now._position = QPoint(x, y);
    return true;
}

bool XCDC::Polyline(const QPoint *points, int count)
{
    if (!_state || points == nullptr || count < 2) return false;
    if (StampPolyline(points, count)) return true;
    for (int i = 1; i < count; ++i)
        LineFrom(points[i - 1], points[i]);
    return true;
}

bool XCDC::PolyPolyline(const QPoint *points, const int *counts, int polylines)
{
    if (!_state || points == nullptr || counts == nullptr || polylines < 0) return false;
    for (int i = 0; i < polylines; ++i)
        if (counts[i] < 2) return false;
    // A grid is one shape at many places: the surface and its bounds are found once, and a
    // shape's stamp once for each run of polylines with the same steps.
    QRect bounds;
    const bool stamps = StampBounds(bounds);
    QRgb *bits = nullptr;
    qsizetype row_pixels = 0;
    const QRgb value = PenPixel(_state->_now._pen);
    const QPoint origin = _state->_now._origin;
    const QPoint *shape = nullptr;
    const LineStamp *stamp = nullptr;
    bool written = false;
    // A thin solid pen into a memory surface: the lines the painter must draw, drawn together.
    const XCPen &pen = _state->_now._pen;
    const bool batch = !pen.IsNull() && pen._width <= 1 && pen._style != PS_DASH &&
                       pen._style != PS_DOT && TargetImage() != nullptr;
    const std::optional<QRegion> &clip = _state->_now._clip;
    const bool one_rectangle = !clip || clip->rectCount() <= 1;
    for (int i = 0; i < polylines; ++i) {
        const int count = counts[i];
        if (stamps) {
            const bool same =
                shape != nullptr && counts[i - 1] == count &&
                std::equal(points + 1, points + count, shape + 1,
                           [&](QPoint a, QPoint b) { return a - points[0] == b - shape[0]; });
            if (!same) stamp = PolylineStamp(points, count);
            shape = points;
        }
        const QPoint at = points[0] + origin;
        if (stamp != nullptr && one_rectangle && Within(bounds, stamp->_bounds, at)) {
            if (bits == nullptr) {
                // The painter's own buffer, as the painter writes it: no copy of shared pixels.
                // Asked again after the painter has drawn, which may have moved it.
                QImage *image = TargetImage();
                bits = reinterpret_cast<QRgb *>(const_cast<uchar *>(image->constBits()));
                row_pixels = image->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
            }
            WriteStamp(*stamp, bits + at.y() * row_pixels + at.x(), row_pixels, value);
            written = true;
        } else if (stamp != nullptr) {
            // Cut by the surface's edge or the clip: the pixels of the whole outline within.
            (void)PutStamp(bounds, *stamp, at, value);
        } else if (batch) {
            // Lines the painter draws (too long for a stamp) wait for the others: all of the
            // pen's one colour, they put the same pixels in any order.
            for (int j = 1; j < count; ++j)
                if (!LineWithoutPainter(points[j - 1], points[j]))
                    _painter_lines.emplace_back(points[j - 1], points[j]);
        } else {
            for (int j = 1; j < count; ++j)
                LineFrom(points[j - 1], points[j]);
            bits = nullptr;
        }
        points += count;
    }
    if (written) _state->_now._bitmap->Changed();
    if (!_painter_lines.empty()) {
        ThinLines(_painter_lines.data(), _painter_lines.size(),
                  QColor::fromRgb(ToPixel(Drawable(_state->_now._pen._colour))));
        _painter_lines.clear();
    }
    return true;
}

namespace {

void SetUp(QPainter &p, const XCPen &pen, Colour pen_colour, const XCBrush &brush,
           Colour brush_colour)
{
    if (pen.IsNull())
        p.setPen(Qt::NoPen);
    else
        p.setPen(QPen(QColor::fromRgb(ToPixel(pen_colour)), std::max(1, pen._width)));
    if (brush._hollow)
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(QColor::fromRgb(ToPixel(brush_colour)));
}

} // namespace

bool XCDC::Polygon(const QPoint *points, int count)
{
    if (!_state || points == nullptr || count < 2) return false;
    QPolygon polygon(count);
    for (int i = 0; i < count; ++i)
        polygon[i] = points[i];
    const XCDCState::Saved &now = _state->_now;
    const Qt::FillRule rule = now._fill_mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    return Paint([&](QPainter &p, XCSurfacePainter &) {
        SetUp(p, now._pen, Drawable(now._pen._colour), now._brush, Drawable(now._brush._colour));
        p.drawPolygon(polygon, rule);
    });
}

bool XCDC::Rectangle(int left, int top, int right, int bottom)
{
    if (!_state || right <= left || bottom <= top) return false;
    const XCDCState::Saved &now = _state->_now;
    if (!now._pen.IsNull() && now._pen._width <= 1) {
        // Filled pixel runs rather than a thin outline: Qt's thin outline leaves out a corner
        // pixel where a clip or the surface's edge cuts the rectangle, so a box drawn in parts
        // would differ from one drawn whole.
        const QRect box(left, top, right - left, bottom - top);
        const QColor pen = QColor::fromRgb(ToPixel(Drawable(now._pen._colour)));
        return Paint([&](QPainter &p, XCSurfacePainter &) {
            if (!now._brush._hollow && box.width() > 2 && box.height() > 2)
                p.fillRect(box.adjusted(1, 1, -1, -1),
                           QColor::fromRgb(ToPixel(Drawable(now._brush._colour))));
            p.fillRect(QRect(left, top, box.width(), 1), pen);
            p.fillRect(QRect(left, bottom - 1, box.width(), 1), pen);
            p.fillRect(QRect(left, top, 1, box.height()), pen);
            p.fillRect(QRect(right - 1, top, 1, box.height()), pen);
        });
    }
    return Paint([&](QPainter &p, XCSurfacePainter &) {
        SetUp(p, now._pen, Drawable(now._pen._colour), now._brush, Drawable(now._brush._colour));
        p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    });
}

bool XCDC::Ellipse(int left, int top, int right, int bottom)
{
    if (!_state || right <= left || bottom <= top) return false;
    const XCDCState::Saved &now = _state->_now;
    return Paint([&](QPainter &p, XCSurfacePainter &) {
        SetUp(p, now._pen, Drawable(now._pen._colour), now._brush, Drawable(now._brush._colour));
        p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    });
}

bool XCDC::FillRect(const XCRect &rect, const XCBrush &brush)
{
    if (!_state || rect.IsEmpty() || brush._hollow) return false;
    const QColor colour = QColor::fromRgb(ToPixel(Drawable(brush._colour)));
    return Paint([&](QPainter &p, XCSurfacePainter &) { p.fillRect(rect.ToQRect(), colour); });
}

void XCDC::FillSolidRect(const XCRect &rect, Colour colour)
{
    (void)FillRect(rect, XCBrush::Solid(colour));
}

Colour XCDC::SetPixel(int x, int y, Colour colour)
{
    QImage *image = TargetImage();
    if (image == nullptr) return InvalidColour;
    const QPoint device = QPoint(x, y) + _state->_now._origin;
    if (!image->rect().contains(device) || !IsVisible(x, y)) return InvalidColour;
    const QRgb pixel = ToPixel(Drawable(colour));
    image->setPixel(device, pixel);
    _state->_now._bitmap->Changed();
    return FromPixel(pixel);
}

Colour XCDC::GetPixel(int x, int y) const
{
    const QImage *image = TargetImage();
    if (image == nullptr) return InvalidColour;
    const QPoint device = QPoint(x, y) + _state->_now._origin;
    if (!image->rect().contains(device)) return InvalidColour;
    return FromPixel(image->pixel(device));
}

namespace {
std::vector<XCDrawnText> *TextRecord = nullptr;
} // namespace

void SetTextRecord(std::vector<XCDrawnText> *record)
{
    TextRecord = record;
}

void XCDC::RecordText(const QString &text, QPoint at, const XCRect &rect, bool formatted,
                      unsigned alignment) const
{
    if (TextRecord == nullptr) return;
    const XCDCState::Saved &now = _state->_now;
    const QPoint shift = now._origin;
    XCRect device = rect;
    if (formatted)
        device = {rect._left + shift.x(), rect._top + shift.y(), rect._right + shift.x(),
                  rect._bottom + shift.y()};
    TextRecord->push_back(XCDrawnText{text, at + shift, device, formatted, alignment,
                                      now._text_colour, now._font, IsWindow()});
}

bool XCDC::TextOut(int x, int y, const QString &text)
{
    if (!_state) return false;
    const XCDCState::Saved &now = _state->_now;
    const bool opaque = now._bk_mode == OPAQUE;
    // Measuring costs about as much as drawing: only when the width is needed.
    const bool measured = opaque || (now._text_align & TA_CENTER) != TA_LEFT;
    return TextOut(x, y, text,
                   measured ? AdvanceOf(text, now._font.ToQFont(), now._font.Metrics()) : 0);
}

bool XCDC::TextOut(int x, int y, const QString &text, int width)
{
    if (!_state) return false;
    RecordText(text, QPoint(x, y), XCRect{}, false,
               static_cast<unsigned>(_state->_now._text_align));
    const XCDCState::Saved &now = _state->_now;
    const QFont &font = now._font.ToQFont();
    const QFontMetrics &metrics = now._font.Metrics();
    const int horizontal = now._text_align & TA_CENTER;
    const int vertical = now._text_align & TA_BASELINE;
    const bool opaque = now._bk_mode == OPAQUE;
    const int height = metrics.ascent() + metrics.descent();
    const int left = horizontal == TA_CENTER  ? x - width / 2
                     : horizontal == TA_RIGHT ? x - width
                                              : x;
    const int top = vertical == TA_BASELINE ? y - metrics.ascent()
                    : vertical == TA_BOTTOM ? y - height
                                            : y;
    const QColor text_colour = QColor::fromRgb(ToPixel(Drawable(now._text_colour)));
    const QColor bk_colour = QColor::fromRgb(ToPixel(Drawable(now._bk_colour)));
    const TextRuns *runs = RunsOf(text, font);
    return Paint([&](QPainter &p, XCSurfacePainter &surface) {
        if (opaque) p.fillRect(QRect(left, top, width, height), bk_colour);
        surface.UseFont(font);
        p.setPen(text_colour);
        const QPoint baseline(left, top + metrics.ascent());
        if (runs == nullptr) {
            p.drawText(baseline, text);
            return;
        }
        for (const QGlyphRun &run : runs->_runs)
            p.drawGlyphRun(QPointF(baseline.x(), baseline.y() - runs->_ascent), run);
    });
}

bool XCDC::DrawText(const QString &text, const XCRect &rect, unsigned format)
{
    if (!_state) return false;
    RecordText(text, QPoint(rect._left, rect._top), rect, true, format);
    const XCDCState::Saved &now = _state->_now;
    const QFont &font = now._font.ToQFont();
    const QFontMetrics &metrics = now._font.Metrics();
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.ascent() + metrics.descent();
    const int left = (format & DT_CENTER) != 0  ? rect._left + (rect.Width() - width) / 2
                     : (format & DT_RIGHT) != 0 ? rect._right - width
                                                : rect._left;
    const int top = (format & DT_VCENTER) != 0  ? rect._top + (rect.Height() - height) / 2
                    : (format & DT_BOTTOM) != 0 ? rect._bottom - height
                                                : rect._top;
    const QColor text_colour = QColor::fromRgb(ToPixel(Drawable(now._text_colour)));
    const QColor bk_colour = QColor::fromRgb(ToPixel(Drawable(now._bk_colour)));
    const bool opaque = now._bk_mode == OPAQUE;
    return Paint([&](QPainter &p, XCSurfacePainter &surface) {
        p.setClipRect(rect.ToQRect(), Qt::IntersectClip);
        surface.ForgetClip();
        if (opaque) p.fillRect(QRect(left, top, width, height), bk_colour);
        surface.UseFont(font);
        p.setPen(text_colour);
        p.drawText(QPoint(left, top + metrics.ascent()), text);
    });
}

QSize XCDC::GetTextExtent(const QString &text) const
{
    if (!_state) return QSize();
    const QFontMetrics &metrics = _state->_now._font.Metrics();
    return QSize(metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent());
}

const QImage &XCDeviceBitmap::InColours(QRgb text, QRgb bk) const
{
    if (!_pure_known || _pure_generation != _generation) {
        _pure = AllBlackOrWhite(_image);
        _pure_known = true;
        _pure_generation = _generation;
    }
    if (_pure && text == BlackPixel && bk == WhitePixel) {
        _in_colours = QImage();
        return _image;
    }
    if (_in_colours.isNull() || _in_colours_generation != _generation || _in_colours_text != text ||
        _in_colours_bk != bk) {
        _in_colours = MonochromeToColour(_image, _image.rect(), text, bk);
        _in_colours_generation = _generation;
        _in_colours_text = text;
        _in_colours_bk = bk;
    }
    return _in_colours;
}
