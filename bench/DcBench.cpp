// The drawing layer against plain QPainter doing the same work on the same surfaces, in one run:
// transparent pictures, a full-screen copy, thin lines, filled polygons, stretched copies and
// short texts; reported as a ratio.

#include "common/platform/Dc.h"
#include "common/vulm/lib/Bitmap.h"
#include "common/vulm/lib/Xc.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// Both sides paint on surfaces of this size, the BackBuffer for the drawing layer and the Screen
// image for plain QPainter, so they clip against the same edges.
constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;
// The counts are per timed run of one side: a run draws the whole batch, so 3 ms for 3,000
// pictures is 1 microsecond for each.
constexpr int Pictures = 3000;
constexpr int Lines = 1000;
constexpr int Texts = 1000;
constexpr int Polygons = 1000;
constexpr int Stretches = 500;
// Lines as long as a hex side up to a stretch of the map.
constexpr int MaxLineLength = 200;
// Each generator here starts from this one value, so repeated runs draw the same places, cells and
// line lengths and their figures can be compared.
constexpr std::uint32_t Seed = 20261213;
constexpr QRgb Key = 0xFFFF00FFu;
constexpr QRgb Paper = 0xFFE8E0C8u;
constexpr int LabelPixels = -13;

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Times both sides in every iteration, alternating which goes first, and reports both and their
// ratio.
void Compare(benchmark::State &state, const std::function<void()> &ours,
             const std::function<void()> &plain)
{
    // The sums run over all iterations and become means only after the loop. The time column of
    // the benchmark library covers both sides together; the separate times are in the counters
    // alone.
    double ours_s = 0;
    double plain_s = 0;
    bool ours_first = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            // With ours_first true, side 0 gives true == true and runs ours, side 1 gives false ==
            // true and runs plain. After the flip, side 0 runs plain and side 1 ours. Both run
            // exactly once in each iteration.
            const bool run_ours = (side == 0) == ours_first;
            const auto t0 = std::chrono::steady_clock::now();
            run_ours ? ours() : plain();
            const double spent = Seconds(std::chrono::steady_clock::now() - t0);
            (run_ours ? ours_s : plain_s) += spent;
        }
        // Swapping the order spreads the effects of warm caches and a changing processor speed
        // over both sides; with an odd number of iterations ours goes first once more than plain.
        ours_first = !ours_first;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000 * ours_s / runs;
    state.counters["qpainter_ms"] = 1000 * plain_s / runs;
    // This is the ratio of the sums, not a mean of ratios: 0.6 s against 0.5 s gives 1.2, and a
    // value above 1 means that the drawing layer is slower.
    state.counters["ours_over_qpainter"] = ours_s / plain_s;
}

// The back buffer the map view draws into, through a memory device context.
struct BackBuffer
{
    // The bitmap is declared before the context, so it is built first and destroyed last; keep
    // this order, as the context has the bitmap selected.
    XCDeviceBitmap _bitmap;
    XCMemoryDC _dc;

    BackBuffer()
    {
        (void)_bitmap.Create(ScreenWidth, ScreenHeight, false);
        _dc.SelectObject(&_bitmap);
        // The ground is the same Paper colour that Screen gives the plain side, so both start from
        // equal pixels.
        _dc.FillSolidRect({0, 0, ScreenWidth, ScreenHeight}, FromPixel(Paper));
    }
    // The body runs before the members are destroyed, so the context lets go of the bitmap while
    // both still exist.
    ~BackBuffer() { _dc.RestoreBitmap(); }
};

QImage Screen()
{
    QImage image(ScreenWidth, ScreenHeight, QImage::Format_RGB32);
    // A QImage made from a size alone holds undefined pixels until it is filled.
    image.fill(Paper);
    return image;
}

// A unit-symbol-like picture: a key-coloured corner and background, a framed box, a disc.
QImage Symbol(int size)
{
    // The format has no alpha channel, so what is transparent can be told only by the key colour.
    // Drawing starts at size / 8, which leaves pixel (0, 0) in that colour.
    QImage picture(size, size, QImage::Format_RGB32);
    picture.fill(Key);
    // Antialiasing stays off, as is QPainter's default, so no edge pixel becomes a blend with the
    // key colour that a mask would miss.
    QPainter p(&picture);
    p.fillRect(size / 8, size / 4, size * 3 / 4, size / 2, QColor(40, 60, 160));
    p.setPen(QColor(250, 250, 250));
    // A one-pixel outline covers one pixel more than the width given, hence the - 1: at size 64
    // the box fills columns 8 to 55, and a width of 47 puts the frame on those same outer columns.
    p.drawRect(size / 8, size / 4, size * 3 / 4 - 1, size / 2 - 1);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(size * 3 / 8, size * 3 / 8, size / 4, size / 4);
    return picture;
}

// The margin is the size of the thing drawn, and the range is shifted by half of it so that some
// hang over each edge and need clipping. With margin 64, x runs from -32 to 1888, where half of
// the picture is still on the screen.
std::vector<QPoint> Places(int count, int margin)
{
    // The generator is made anew in each call, so equal arguments give an equal list.
    std::mt19937 random(Seed);
    std::uniform_int_distribution<int> x(-margin / 2, ScreenWidth - margin / 2);
    std::uniform_int_distribution<int> y(-margin / 2, ScreenHeight - margin / 2);
    std::vector<QPoint> places;
    for (int i = 0; i < count; ++i)
        places.emplace_back(x(random), y(random));
    return places;
}

// Symbols are cells of a sheet, 12 to a row, as the map view's unit sheets are.
constexpr int SheetColumns = 12;
constexpr int SheetRows = 4;

QImage Sheet(int size)
{
    const QImage symbol = Symbol(size);
    // The sheet needs no fill, because the cells drawn below cover it fully: at size 64 it is 768
    // x 256, which is 12 by 4 cells.
    QImage sheet(size * SheetColumns, size * SheetRows, QImage::Format_RGB32);
    QPainter p(&sheet);
    for (int row = 0; row < SheetRows; ++row)
        for (int column = 0; column < SheetColumns; ++column)
            p.drawImage(column * size, row * size, symbol);
    return sheet;
}

// The masked draw of a whole picture or of a cell of a sheet, in one pass or in the two passes.
void BenchMaskedDraw(benchmark::State &state)
{
    // The three ranges are read in the order of the names and values given at the registration
    // below; a change in one place needs the same change in the other.
    const int size = static_cast<int>(state.range(0));
    const bool from_sheet = state.range(1) != 0;
    const bool two_passes = state.range(2) != 0;
    const XCBitmap bitmap(from_sheet ? Sheet(size) : Symbol(size), nullptr);
    const std::vector<QPoint> places = Places(Pictures, size);
    std::mt19937 random(Seed);
    // For a whole picture the range is 0 to 0, so each cell starts at (0, 0) and the drawing code
    // below needs no case of its own for it.
    std::uniform_int_distribution<int> cell(0, from_sheet ? SheetColumns * SheetRows - 1 : 0);
    std::vector<QPoint> cells;
    for (int i = 0; i < Pictures; ++i) {
        const int at = cell(random);
        // The operators work from left to right: cell 29 at size 64 is column 29 % 12 = 5 and row
        // 29 / 12 = 2, so it starts at (320, 128).
        cells.emplace_back(at % SheetColumns * size, at / SheetColumns * size);
    }
    BackBuffer ours_buffer;
    QImage plain_buffer = Screen();
    // What plain QPainter draws: the same picture with an alpha channel, or for the two passes
    // the mask already in colour and the pre-blackened colours, with the raster operations.
    const QImage argb = *bitmap.MaskedPicture();
    // Black marks an opaque pixel and white a transparent one, as the AND pass needs: black clears
    // the target and white leaves it as it was.
    QImage colour_mask(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            colour_mask.setPixel(x, y, bitmap.IsOpaque(x, y) ? 0xFF000000u : 0xFFFFFFFFu);
    const QImage colours = bitmap.Image();
    Compare(
        state,
        [&] {
            for (int i = 0; i < Pictures; ++i) {
                const QPoint at = places[static_cast<size_t>(i)];
                const QPoint from = cells[static_cast<size_t>(i)];
                // Right and bottom are exclusive: they lie one past the last pixel, so the
                // rectangle is exactly size wide and high.
                const XCRect rect{at.x(), at.y(), at.x() + size, at.y() + size};
                if (two_passes) {
                    // The AND must come before the OR. An opaque pixel is first cleared to black
                    // and then takes the colour c as 0 | c; in the reverse order the AND would
                    // wipe the colour just written.
                    XcBitBlt(&ours_buffer._dc, rect, &bitmap.MaskDc(), from, SRCAND);
                    XcBitBlt(&ours_buffer._dc, rect, &bitmap.ColorDc(), from, SRCPAINT);
                } else {
                    bitmap.Draw(&ours_buffer._dc, rect, from);
                }
            }
            // This is inside the timed part, just as the end of the plain side's painter is, when
            // it goes out of scope.
            ours_buffer._bitmap.EndPainting();
        },
        [&] {
            // The painter is made inside the run, so its set-up and end count towards the plain
            // side's time.
            QPainter p(&plain_buffer);
            for (int i = 0; i < Pictures; ++i) {
                const QPoint at = places[static_cast<size_t>(i)];
                const QRect part(cells[static_cast<size_t>(i)], QSize(size, size));
                // Both passes are finished for one picture before the next begins, since pictures
                // may overlap and a later one must cover an earlier one. This costs two mode
                // changes per picture, 6,000 in a run.
                if (two_passes) {
                    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                    p.drawImage(at, colour_mask, part);
                    p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
                    p.drawImage(at, colours, part);
                } else if (from_sheet) {
                    p.drawImage(at, argb, part);
                } else {
                    p.drawImage(at, argb);
                }
            }
        });
}

BENCHMARK(BenchMaskedDraw)
    ->ArgNames({"size", "sheet", "two_passes"})
    ->ArgsProduct({{64, 32}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The masked draw onto a window's painter (here painting on an image, as a widget's would).
void BenchMaskedDrawOnWindow(benchmark::State &state)
{
    const int size = static_cast<int>(state.range(0));
    const XCBitmap bitmap(Symbol(size), nullptr);
    const std::vector<QPoint> places = Places(Pictures, size);
    QImage ours_window = Screen();
    QImage plain_window = Screen();
    const QImage argb = *bitmap.MaskedPicture();
    Compare(
        state,
        [&] {
            // The painter and the context around it are made anew in each run and timed with it.
            // The context is declared second and so goes before the painter it uses.
            QPainter painter(&ours_window);
            XCDC dc(&painter, ours_window.size());
            for (const QPoint &at : places)
                bitmap.Draw(&dc, {at.x(), at.y(), at.x() + size, at.y() + size}, QPoint(0, 0));
        },
        [&] {
            QPainter p(&plain_window);
            for (const QPoint &at : places)
                p.drawImage(at, argb);
        });
}

BENCHMARK(BenchMaskedDrawOnWindow)
    ->ArgName("size")
    ->Arg(64)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond);

// The whole back buffer copied (SRCCOPY) to another memory surface, or to a window's painter.
void BenchScreenCopy(benchmark::State &state)
{
    const bool to_window = state.range(0) != 0;
    BackBuffer source;
    // The ellipse gives the source some content other than the plain ground, drawn once before the
    // timing.
    source._dc.SelectObject(XCBrush::Solid(Rgb(90, 120, 60)));
    source._dc.Ellipse(100, 100, 1800, 1000);
    BackBuffer ours_target;
    QImage ours_window = Screen();
    QImage plain_target = Screen();
    // This is a reference to the source's own image, taken after the drawing is done, so both
    // sides read the same pixels.
    const QImage &pixels = source._bitmap.Image();
    Compare(
        state,
        [&] {
            if (to_window) {
                QPainter painter(&ours_window);
                XCDC dc(&painter, ours_window.size());
                dc.BitBlt(0, 0, ScreenWidth, ScreenHeight, &source._dc, 0, 0, SRCCOPY);
                // Nothing was drawn into the back buffer in this case, so the run ends with the
                // painter and skips EndPainting.
                return;
            }
            ours_target._dc.BitBlt(0, 0, ScreenWidth, ScreenHeight, &source._dc, 0, 0, SRCCOPY);
            ours_target._bitmap.EndPainting();
        },
        [&] {
            QPainter p(&plain_target);
            // Source mode replaces the target's pixels without blending, which is what SRCCOPY
            // does.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(0, 0), pixels);
        });
}

BENCHMARK(BenchScreenCopy)->ArgName("to_window")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BenchThinLines(benchmark::State &state)
{
    std::mt19937 random(Seed);
    // The bound holds for each axis by itself, so a diagonal line can reach about 283 pixels, and
    // lines may end off the screen.
    std::uniform_int_distribution<int> step(-MaxLineLength, MaxLineLength);
    std::vector<std::pair<QPoint, QPoint>> lines;
    for (const QPoint &from : Places(Lines, 0))
        lines.emplace_back(from, from + QPoint(step(random), step(random)));
    BackBuffer ours_buffer;
    ours_buffer._dc.SelectObject(XCPen{PS_SOLID, 1, Rgb(20, 20, 20)});
    QImage plain_buffer = Screen();
    Compare(
        state,
        [&] {
            for (const auto &[from, to] : lines) {
                ours_buffer._dc.MoveTo(from.x(), from.y());
                ours_buffer._dc.LineTo(to.x(), to.y());
            }
            ours_buffer._bitmap.EndPainting();
        },
        [&] {
            QPainter p(&plain_buffer);
            // QPen's default square cap would reach beyond the end points; the flat cap adds no
            // length.
            p.setPen(QPen(QColor(20, 20, 20), 1, Qt::SolidLine, Qt::FlatCap));
            for (const auto &[from, to] : lines)
                p.drawLine(from, to);
        });
}

BENCHMARK(BenchThinLines)->Unit(benchmark::kMillisecond);

// Hexes with an outline, filled, as the map's overlays and the overview draw them.
void BenchFilledPolygons(benchmark::State &state)
{
    const int size = static_cast<int>(state.range(0));
    std::vector<std::array<QPoint, 6>> hexes;
    // The size is half of a hex's width, so the margin is the full 2 * size. At size 8 the corners
    // are (4, 0), (12, 0), (16, 8), (12, 16), (4, 16) and (0, 8) from the place.
    for (const QPoint &at : Places(Polygons, 2 * size))
        hexes.push_back({at + QPoint(size / 2, 0), at + QPoint(size * 3 / 2, 0),
                         at + QPoint(2 * size, size), at + QPoint(size * 3 / 2, 2 * size),
                         at + QPoint(size / 2, 2 * size), at + QPoint(0, size)});
    BackBuffer ours_buffer;
    ours_buffer._dc.SelectObject(XCPen{PS_SOLID, 1, Rgb(20, 20, 20)});
    ours_buffer._dc.SelectObject(XCBrush::Solid(Rgb(90, 140, 60)));
    QImage plain_buffer = Screen();
    Compare(
        state,
        [&] {
            for (const auto &hex : hexes)
                ours_buffer._dc.Polygon(hex.data(), static_cast<int>(hex.size()));
            ours_buffer._bitmap.EndPainting();
        },
        [&] {
            QPainter p(&plain_buffer);
            p.setPen(QPen(QColor(20, 20, 20), 1));
            p.setBrush(QColor(90, 140, 60));
            for (const auto &hex : hexes)
                p.drawPolygon(hex.data(), static_cast<int>(hex.size()), Qt::OddEvenFill);
        });
}

BENCHMARK(BenchFilledPolygons)->ArgName("size")->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// A part of a sheet copied at another size (percent of its own) by the nearest pixels, as the
// oblique views stretch their cells; plain QPainter draws the same part into the same rectangle
// without smoothing.
void BenchStretch(benchmark::State &state)
{
    const int size = 64;
    const int percent = static_cast<int>(state.range(0));
    // A cell of 64 pixels becomes 32 at 50 percent and 128 at 200 percent.
    const int scaled = size * percent / 100;
    XCDeviceBitmap sheet_bitmap;
    (void)sheet_bitmap.Attach(Sheet(size));
    XCMemoryDC sheet_dc;
    sheet_dc.SelectObject(&sheet_bitmap);
    const QImage &sheet = sheet_bitmap.Image();
    // The margin is the size on the target, not the cell's own, because that is what meets the
    // screen's edges.
    const std::vector<QPoint> places = Places(Stretches, scaled);
    std::mt19937 random(Seed);
    std::uniform_int_distribution<int> cell(0, SheetColumns * SheetRows - 1);
    std::vector<QPoint> cells;
    for (int i = 0; i < Stretches; ++i) {
        const int at = cell(random);
        cells.emplace_back(at % SheetColumns * size, at / SheetColumns * size);
    }
    BackBuffer ours_buffer;
    // This mode takes pixels without averaging them, to match a QPainter that has no smoothing
    // hint set.
    ours_buffer._dc.SetStretchBltMode(COLORONCOLOR);
    QImage plain_buffer = Screen();
    Compare(
        state,
        [&] {
            for (int i = 0; i < Stretches; ++i) {
                const QPoint at = places[static_cast<size_t>(i)];
                const QPoint from = cells[static_cast<size_t>(i)];
                ours_buffer._dc.StretchBlt(at.x(), at.y(), scaled, scaled, &sheet_dc, from.x(),
                                           from.y(), size, size, SRCCOPY);
            }
            ours_buffer._bitmap.EndPainting();
        },
        [&] {
            QPainter p(&plain_buffer);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            for (int i = 0; i < Stretches; ++i) {
                const QPoint at = places[static_cast<size_t>(i)];
                p.drawImage(QRect(at, QSize(scaled, scaled)), sheet,
                            QRect(cells[static_cast<size_t>(i)], QSize(size, size)));
            }
        });
    // The context must release the bitmap before the two locals are destroyed at the end of the
    // function.
    sheet_dc.RestoreBitmap();
}

BENCHMARK(BenchStretch)->ArgName("percent")->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Short labels: left on their top line, or centred on their baseline (the width measured first,
// by plain QPainter too).
void BenchShortTexts(benchmark::State &state)
{
    const bool centred = state.range(0) != 0;
    std::vector<QString> texts;
    // The remainder gives 97 different labels, "Brigade 0" to "Brigade 96", so each text comes
    // back ten or eleven times within a run.
    for (int i = 0; i < Texts; ++i)
        texts.push_back(QStringLiteral("Brigade %1").arg(i % 97));
    const std::vector<QPoint> places = Places(Texts, 0);
    BackBuffer ours_buffer;
    const XCFont font("Arial", LabelPixels);
    ours_buffer._dc.SelectObject(font);
    ours_buffer._dc.SetBkMode(TRANSPARENT);
    ours_buffer._dc.SetTextAlign(centred ? TA_CENTER | TA_BASELINE : TA_LEFT | TA_TOP);
    QImage plain_buffer = Screen();
    const QFont &qfont = font.ToQFont();
    Compare(
        state,
        [&] {
            for (int i = 0; i < Texts; ++i)
                ours_buffer._dc.TextOut(places[static_cast<size_t>(i)].x(),
                                        places[static_cast<size_t>(i)].y(),
                                        texts[static_cast<size_t>(i)]);
            ours_buffer._bitmap.EndPainting();
        },
        [&] {
            QPainter p(&plain_buffer);
            p.setFont(qfont);
            p.setPen(Qt::black);
            const QFontMetrics metrics(qfont);
            for (int i = 0; i < Texts; ++i) {
                const QString &text = texts[static_cast<size_t>(i)];
                const QPoint at = places[static_cast<size_t>(i)];
                // QPainter's drawText takes the baseline's left end. Centred text therefore moves
                // left by half its measured width and keeps y, while top-aligned text moves down
                // by the ascent: with y 100 and an ascent of 12 the baseline is at 112.
                if (centred)
                    p.drawText(at - QPoint(metrics.horizontalAdvance(text) / 2, 0), text);
                else
                    p.drawText(at + QPoint(0, metrics.ascent()), text);
            }
        });
}

BENCHMARK(BenchShortTexts)->ArgName("centred")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when the application object is made, so this must come first; a
    // platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and their metrics need this object, so it must exist before the benchmarks run and
    // outlive them.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows, so whatever is left is a mistake and ends the
    // program with 1 before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
