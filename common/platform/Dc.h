#pragma once
// The device context: draws into the bitmap selected in it (a memory surface) or onto a window
// through a painter, with the selected pen, brush, font and palette, text and background colours,
// a drawing origin, a clip region with a stack, and copies by raster operation.

#include "common/platform/Gdi.h"

#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The rows of a device-independent picture as a transfer reads or writes them: the 40-byte
// header, the colour table (RGB entries, or 16-bit palette indices when _usage is 1) and the
// rows, bottom row first.
struct XCDibRef
{
    const unsigned char *_header = nullptr;
    unsigned char *_table = nullptr;
    unsigned char *_bits = nullptr;
    int _colors = 0;
    int _usage = 0; // 0 RGB table, 1 palette indices
};
constexpr int DIB_RGB_COLORS = 0;
constexpr int DIB_PAL_COLORS = 1;

// The pixels of a picture's source rectangle (top-left origin), as a colour image; a null image
// when the picture is unsound or the rectangle lies outside it.
QImage DibToImage(const XCDibRef &dib, const XCPalette *palette, const QRect &source);

// The painter a surface is drawn through, kept open between drawing calls with the clip, origin
// and font it was last given, so that back-to-back draws skip setting them again. It owns a
// painter on a bitmap's pixels, or borrows a window's painter and gives its state back at the end.
class XCSurfacePainter
{
public:
    explicit XCSurfacePainter(QImage &image);
    explicit XCSurfacePainter(QPainter &window);
    ~XCSurfacePainter();
    XCSurfacePainter(const XCSurfacePainter &) = delete;
    XCSurfacePainter &operator=(const XCSurfacePainter &) = delete;

    // The painter clipped to clip (device pixels; none: the whole surface), with logical (0, 0)
    // on device pixel origin, drawing in the given mode.
    QPainter &Use(const std::optional<QRegion> &clip, QPoint origin,
                  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
    void UseFont(const QFont &font);
    // A draw narrowed the painter's clip for itself: the next Use sets it again.
    void ForgetClip() { _clip_known = false; }

private:
    std::unique_ptr<QPainter> _own;
    QPainter *_painter;
    bool _clip_known = false;
    std::optional<QRegion> _clip;
    QPoint _origin;
    std::optional<QFont> _font;
};

// All of a device context's state. Memory device contexts hand it on through a pool, so it is the
// "handle" that outlives the object using it.
class XCDCState
{
public:
    XCDCState();
    // Back to a fresh context's state: its own one-pixel monochrome bitmap, default objects.
    void Reset();

private:
    friend class XCDC;
    struct Saved
    {
        XCDeviceBitmap *_bitmap;
        XCPen _pen;
        XCBrush _brush;
        XCFont _font;
        const XCPalette *_palette;
        Colour _text_colour;
        Colour _bk_colour;
        int _bk_mode;
        int _text_align;
        int _stretch_mode;
        int _fill_mode;
        QPoint _origin;
        std::optional<QRegion> _clip;
        std::vector<QRegion> _clip_stack;
        QPoint _position;
    };

    XCDeviceBitmap _stock_bitmap;
    Saved _now;
    std::vector<Saved> _saved;
};

// The runs of opaque pixels of each row of a picture whose pixels are either opaque or 0 (the
// masked pictures), so that drawing it into a memory surface copies those runs and touches no
// other pixel.
struct XCOpaqueRuns
{
    struct Run
    {
        int _from;
        int _to; // one past the last opaque pixel
    };
    // Row y's runs are _runs[_first[y]] up to _runs[_first[y + 1]], left to right.
    std::vector<int> _first;
    std::vector<Run> _runs;

    static XCOpaqueRuns Of(const QImage &picture);
    bool Fits(const QImage &picture) const
    {
        return static_cast<int>(_first.size()) == picture.height() + 1;
    }
};

struct LineStamp;

class XCDC
{
public:
    // A context with no state attached; drawing does nothing until one is.
    XCDC();
    // A window's context during painting: draws through the painter onto a surface of that size.
    XCDC(QPainter *painter, QSize size);
    virtual ~XCDC();
    XCDC(const XCDC &) = delete;
    XCDC &operator=(const XCDC &) = delete;

    void Attach(std::unique_ptr<XCDCState> state);
    std::unique_ptr<XCDCState> Detach();
    const XCDCState *Handle() const { return _state.get(); }
    bool IsWindow() const { return _painter != nullptr; }

    // Selections return what was selected before.
    XCDeviceBitmap *SelectObject(XCDeviceBitmap *bitmap);
    XCPen SelectObject(const XCPen &pen);
    XCBrush SelectObject(const XCBrush &brush);
    XCFont SelectObject(const XCFont &font);
    const XCPalette *SelectPalette(const XCPalette *palette, bool background);
    // True colour needs no realising; answers the number of entries mapped, 0.
    int RealizePalette() { return 0; }
    XCDeviceBitmap *SelectedBitmap() const;
    const XCPen &Pen() const;
    const XCBrush &Brush() const;
    const XCFont &Font() const;

    Colour SetTextColor(Colour colour);
    Colour GetTextColor() const;
    Colour SetBkColor(Colour colour);
    Colour GetBkColor() const;
    int SetBkMode(int mode);
    int SetTextAlign(int align);
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const;
    int SetPolyFillMode(int mode);

    // Logical (0,0) lands on device pixel origin; answers the previous origin.
    QPoint SetViewportOrg(int x, int y);
    QPoint GetViewportOrg() const;

    // Clip regions are in device pixels. Selecting null removes the clip.
    void SelectClipRgn(const XCRegion *region);
    // Pushes the region, cut to the current top when the stack is not empty, and clips to it.
    void PushClip(const XCRegion &region);
    // Drops the top and clips to the new top, or to nothing when the stack is empty.
    void PopClip();
    int ClipDepth() const;
    bool IsVisible(int x, int y) const;

    // Saves the whole state; RestoreDC(-1) takes back the last save, RestoreDC(n) the n-th.
    int SaveDC();
    bool RestoreDC(int saved);

    // Copies by raster operation; the source may be null only for operations without a source.
    // Parts of the rectangles outside either bitmap are left alone; a copy within one bitmap
    // behaves as a move.
    bool BitBlt(int x, int y, int width, int height, const XCDC *source, int source_x, int source_y,
                std::uint32_t rop);
    bool StretchBlt(int x, int y, int width, int height, const XCDC *source, int source_x,
                    int source_y, int source_width, int source_height, std::uint32_t rop);
    bool PatBlt(int x, int y, int width, int height, std::uint32_t rop);
    // A transparent picture in one pass: picture is premultiplied ARGB whose transparent pixels
    // are 0 and the others opaque, which draws what the mask pass (SRCAND) and the colour pass
    // (SRCPAINT) of its mask and colours draw while the text colour is black and the background
    // white. False, with nothing drawn, when the context cannot stand in for the two passes:
    // other text or background colours, or a monochrome surface.
    // With the picture's opaque runs, a memory surface takes copies of them; off, the painter
    // draws every picture (for comparing the two).
    static void UseOpaqueRuns(bool use);
    // With the picture's opaque runs, a memory surface takes copies of them.
    bool DrawMasked(int x, int y, int width, int height, const QImage &picture, int source_x,
                    int source_y, const XCOpaqueRuns *runs = nullptr);

    // Device-independent transfers; source points and rectangles count rows from the top.
    bool SetDIBitsToDevice(int x, int y, int width, int height, int source_x, int source_y,
                           const XCDibRef &dib);
    bool StretchDIBits(int x, int y, int width, int height, int source_x, int source_y,
                       int source_width, int source_height, const XCDibRef &dib, std::uint32_t rop);
    // All rows of the picture into the bitmap (bottom rows aligned), or of the bitmap into it.
    bool SetDIBits(XCDeviceBitmap &bitmap, const XCDibRef &dib) const;
    bool GetDIBits(const XCDeviceBitmap &bitmap, const XCDibRef &dib) const;

    // Solid lines into memory surfaces are written from each step's pixels, worked out once by
    // the painter; off, the painter draws every line (for comparing the two).
    static void UseLineStamps(bool use);
    QPoint MoveTo(int x, int y);
    // The line from the current position; like every line, it leaves out its end pixel.
    bool LineTo(int x, int y);
    bool Polyline(const QPoint *points, int count);
    // Several polylines, counts[i] points each (at least two), one after the other in points.
    bool PolyPolyline(const QPoint *points, const int *counts, int polylines);
    bool Polygon(const QPoint *points, int count);
    bool Rectangle(int left, int top, int right, int bottom);
    bool Ellipse(int left, int top, int right, int bottom);
    bool FillRect(const XCRect &rect, const XCBrush &brush);
    void FillSolidRect(const XCRect &rect, Colour colour);
    Colour SetPixel(int x, int y, Colour colour);
    // The colour at a logical point; -1 (as a colour) outside the bitmap.
    Colour GetPixel(int x, int y) const;

    // Text at the reference point of the text alignment.
    bool TextOut(int x, int y, const QString &text);
    // The same with the text's width in the current font already known (GetTextExtent's): a
    // text drawn several times over (a halo) is not measured again each time.
    bool TextOut(int x, int y, const QString &text, int width);
    // The last few texts drawn are kept laid out and measured, and the pixels of every line step
    // and polyline shape drawn; this forgets them (for benchmarks that measure a first drawing).
    static void ForgetKeptDrawing();
    bool DrawText(const QString &text, const XCRect &rect, unsigned format);
    QSize GetTextExtent(const QString &text) const;

private:
    // The open painter of the surface drawn on; null when there is none.
    XCSurfacePainter *Surface();
    template <typename Draw>
    bool Paint(Draw draw);
    // to in device pixels; from_at is the pixel of from that lands on to's top-left corner.
    bool Blit(const QRect &to, const QImage &from, QPoint from_at, bool from_monochrome,
              Colour from_bk, std::uint32_t rop);
    // The part of to (device pixels) inside the surface, and inside a source of source_size
    // whose pixel from_at lands on to's top-left corner.
    QRect Visible(const QRect &to, QPoint from_at, QSize source_size) const;
    QImage *TargetImage() const;
    bool TargetIsMonochrome() const;
    Colour Drawable(Colour colour) const;
    void LineFrom(QPoint from, QPoint to);
    // The line skipped (nothing of it on the surface or in the clip) or written from its stamp;
    // false where the painter must draw it.
    bool LineWithoutPainter(QPoint from, QPoint to);
    // The pixel value a solid line of the pen puts into a memory surface.
    QRgb PenPixel(const XCPen &pen) const;
    // The pixels of the surface and its clip's bounding box a stamp may write: none where
    // false.
    bool StampBounds(QRect &bounds) const;
    bool StampLine(QPoint from, QPoint to, int width, QRgb value);
    // A stamp's pixels written at a device point, those within bounds and the clip: the pixels
    // of the whole line there, wherever the clip or the surface's edge cuts it. True.
    bool PutStamp(const QRect &bounds, const LineStamp &stamp, QPoint at, QRgb value);
    bool StampPolyline(const QPoint *points, int count);
    // The pen's stamp of a polyline of the steps from points[0]; null where the painter must
    // draw it (a patterned pen, too many or too long steps).
    const LineStamp *PolylineStamp(const QPoint *points, int count) const;
    void ThinLine(QPoint from, QPoint to, const QColor &colour);
    // Thin solid lines into a memory surface, each as ThinLine draws it.
    void ThinLines(const std::pair<QPoint, QPoint> *lines, std::size_t count, const QColor &colour);
    void PatternLine(QPoint from, QPoint to, const XCPen &pen, const QColor &colour);
    void RecordText(const QString &text, QPoint at, const XCRect &rect, bool formatted,
                    unsigned alignment) const;

    std::unique_ptr<XCDCState> _state;
    QPainter *_painter = nullptr;
    std::unique_ptr<XCSurfacePainter> _window;
    QSize _window_size;
    // PolyPolyline's lines for the painter, kept for the next batch.
    std::vector<std::pair<QPoint, QPoint>> _painter_lines;
};

constexpr Colour InvalidColour = 0xFFFFFFFF;

// A text as a device context drew it, for tests that check what was written where as data rather
// than by reading glyph pixels.
struct XCDrawnText
{
    QString _text;
    QPoint _at;           // reference point (TextOut) or rectangle's top-left (DrawText), device pixels
    XCRect _rect;         // DrawText's rectangle in device pixels; empty for TextOut
    bool _formatted;      // DrawText rather than TextOut
    unsigned _alignment;  // TextOut's text alignment, or DrawText's format
    Colour _colour;       // the text colour
    XCFont _font;
    bool _window;         // drawn onto a window rather than a memory surface
};

// While a record is set, every text drawn by any device context is appended to it; null stops.
// Only tests set it: the interface runs on one thread.
void SetTextRecord(std::vector<XCDrawnText> *record);
