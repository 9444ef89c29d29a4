#pragma once
// The drawing objects a device context (Dc.h) works with: colours, rectangles, bitmaps (colour
// or monochrome), pens, brushes, fonts, palettes and regions, with the constants callers pass.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class XCDC;
class XCSurfacePainter;

// A colour as 0x00BBGGRR. A palette-relative colour (high byte 2) is drawn as its RGB part.
using Colour = std::uint32_t;
constexpr Colour Rgb(int red, int green, int blue)
{
    return static_cast<Colour>((red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16);
}
constexpr Colour PaletteRgb(int red, int green, int blue)
{
    return 0x02000000 | Rgb(red, green, blue);
}
constexpr int RedOf(Colour c)
{
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(Colour c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(Colour c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}
constexpr Colour BlackColour = Rgb(0, 0, 0);
constexpr Colour WhiteColour = Rgb(255, 255, 255);
// The pixel value of a QImage in Format_RGB32, and back.
constexpr QRgb ToPixel(Colour c)
{
    return 0xFF000000u | static_cast<QRgb>(RedOf(c)) << 16 | static_cast<QRgb>(GreenOf(c)) << 8 |
           static_cast<QRgb>(BlueOf(c));
}
constexpr Colour FromPixel(QRgb p)
{
    return Rgb(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
               static_cast<int>(p & 0xFF));
}

// What a monochrome surface stores for a colour: black (0) or white (1), whichever is nearer.
QRgb MonochromePixel(QRgb pixel);

// Raster operations, as callers pass them.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t SRCAND = 0x008800C6;
constexpr std::uint32_t SRCPAINT = 0x00EE0086;
constexpr std::uint32_t PATCOPY = 0x00F00021;
constexpr std::uint32_t BLACKNESS = 0x00000042;
constexpr std::uint32_t WHITENESS = 0x00FF0062;

// Stretch modes: how rows and columns merge when a copy shrinks.
constexpr int BLACKONWHITE = 1; // AND: black wins
constexpr int WHITEONBLACK = 2; // OR: white wins
constexpr int COLORONCOLOR = 3; // the nearest pixel
constexpr int HALFTONE = 4;     // area average

// Background modes, text alignment, fill modes, pen styles.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int TA_LEFT = 0;
constexpr int TA_RIGHT = 2;
constexpr int TA_CENTER = 6;
constexpr int TA_TOP = 0;
constexpr int TA_BOTTOM = 8;
constexpr int TA_BASELINE = 24;
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

// Text layout in a rectangle.
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_NOPREFIX = 0x800;

// Font weights and qualities.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int ANTIALIASED_QUALITY = 4;
constexpr int CLEARTYPE_QUALITY = 5;

// Region combination.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// A rectangle as (left, top, right, bottom); right and bottom lie just outside.
struct XCRect
{
    int _left = 0;
    int _top = 0;
    int _right = 0;
    int _bottom = 0;

    int Width() const { return _right - _left; }
    int Height() const { return _bottom - _top; }
    bool IsEmpty() const { return _right <= _left || _bottom <= _top; }
    QRect ToQRect() const { return QRect(_left, _top, Width(), Height()); }
    static XCRect FromQRect(const QRect &r)
    {
        return {r.left(), r.top(), r.x() + r.width(), r.y() + r.height()};
    }
    bool operator==(const XCRect &) const = default;
};

// A device bitmap: a colour surface in Format_RGB32, or a monochrome one whose pixels are only
// black (0) and white (1). Colour and monochrome meet in copies by the background and text rule.
// Device contexts draw into it through one painter that stays open between their calls.
class XCDeviceBitmap
{
public:
    XCDeviceBitmap();
    virtual ~XCDeviceBitmap();
    XCDeviceBitmap(const XCDeviceBitmap &) = delete;
    XCDeviceBitmap &operator=(const XCDeviceBitmap &) = delete;

    // A blank bitmap (black); refused for a non-positive or oversize size.
    [[nodiscard]] bool Create(int width, int height, bool monochrome);
    // Same kind as the bitmap selected in the DC; colour for a DC without one (a window's).
    [[nodiscard]] bool CreateCompatible(const XCDC *dc, int width, int height);
    // Takes over a picture; a monochrome one is reduced to black and white.
    [[nodiscard]] bool Attach(const QImage &image, bool monochrome = false);
    // A blank colour bitmap whose memory holds room of so many pixels on every side of the
    // picture, so that Slide moves the picture without moving its pixels. Without the memory for
    // the room, a plain bitmap.
    [[nodiscard]] bool CreateWithRoom(int width, int height, int room_x, int room_y);
    void Delete();
    // Moves the picture by (dx, dy): what stood at (x, y) stands at (x + dx, y + dy); what comes
    // in at the other edges is left undefined, for the caller to draw. Within the room the
    // picture's place in its memory moves instead of its pixels; at the room's edge the pixels
    // are moved once, back to the middle. A copy of the picture taken before keeps its pixels.
    void Slide(int dx, int dy);
    // Off: Slide moves the pixels even within the room, as without it (for comparing).
    static void UseRoom(bool on);

    bool IsNull() const { return _image.isNull(); }
    int Width() const { return _image.width(); }
    int Height() const { return _image.height(); }
    bool IsMonochrome() const { return _monochrome; }
    // The pixels for outside use: closes the device contexts' painter on them first, and counts
    // as a change, since the caller may write them or paint on them itself.
    QImage &Image();
    const QImage &Image() const { return _image; }
    // Closes the painter the device contexts keep open on the pixels (it reopens when needed).
    void EndPainting();
    // Goes up with every change of the pixels, so a copy made from them can tell it is stale.
    std::uint64_t Generation() const { return _generation; }

private:
    friend class XCDC;
    // The open painter on the pixels, for a device context about to change them.
    XCSurfacePainter &Surface();
    void Changed() { ++_generation; }
    // A monochrome bitmap's pixels in colour (white as bk, black as text), made once and kept
    // until the pixels or the colours change: a mask drawn again and again onto colour surfaces
    // is converted once, not at every draw.
    const QImage &InColours(QRgb text, QRgb bk) const;
    // The picture made at a place of the room's memory.
    void PlaceInRoom(QPoint at, QSize size);
    // The picture still lies in its room, at the place it was put, and no copy shares it.
    bool OwnsRoomPlace() const;

    QImage _image;
    // With room: the memory the picture lies in. Every picture made on it holds a copy of it, so
    // that it lives as long as the last of them; its pixels are written only through those.
    QImage _room;
    QPoint _room_at;
    QSize _room_margin;
    static bool _use_room;
    bool _monochrome = false;
    std::uint64_t _generation = 0;
    mutable QImage _in_colours;
    mutable std::uint64_t _in_colours_generation = 0;
    mutable QRgb _in_colours_text = 0;
    mutable QRgb _in_colours_bk = 0;
    // Whether the pixels are all pure black or white, which black text on white leaves as they
    // are, so that no copy is kept; known for the generation it was found in.
    mutable std::uint64_t _pure_generation = 0;
    mutable bool _pure_known = false;
    mutable bool _pure = false;
    std::unique_ptr<XCSurfacePainter> _surface;
};

struct XCPen
{
    int _style = PS_SOLID;
    int _width = 1;
    Colour _colour = BlackColour;

    bool IsNull() const { return _style == PS_NULL; }
};

struct XCBrush
{
    Colour _colour = WhiteColour;
    bool _hollow = false;

    static XCBrush Solid(Colour colour) { return {colour, false}; }
    static XCBrush Hollow() { return {BlackColour, true}; }
};

// A font by face, height and weight. A negative height asks for that character (em) height, a
// positive one for that cell height (ascent plus descent), 0 for the default.
class XCFont
{
public:
    XCFont() = default;
    XCFont(const QString &face, int height, int weight = FW_NORMAL, bool italic = false,
           bool underline = false, bool strike_out = false, int quality = 0);

    const QString &Face() const { return _face; }
    int Height() const { return _height; }
    int Weight() const { return _weight; }
    // The characters' width in percent of their natural width (100): a condensed copy of a font
    // for a text that must fit a given room.
    int Stretch() const { return _stretch; }
    void SetStretch(int percent);
    // The face actually used: the common Windows faces map to their metric twins.
    static QString ResolveFace(const QString &face);
    const QFont &ToQFont() const;
    const QFontMetrics &Metrics() const;
    // Readies the font for drawing these characters: the face found and loaded at its size and
    // their glyphs made, as the surface draws them. Otherwise the first text drawn in the font
    // waits for that (milliseconds a font), and it stays ready while the font or a copy lives.
    void Prepare(const QString &characters) const;

private:
    QString _face = QStringLiteral("MS Sans Serif");
    int _height = 0;
    int _weight = FW_NORMAL;
    bool _italic = false;
    bool _underline = false;
    bool _strike_out = false;
    int _quality = 0;
    int _stretch = 100;
    mutable std::optional<QFont> _resolved;       // cache: finding the em size measures the face
    mutable std::optional<QFontMetrics> _metrics; // cache: looked up on every text drawn
};

// The height that asks for a font of so many points on a 96 dpi surface.
int FontHeightForPoints(int points);

struct XCPaletteEntry
{
    std::uint8_t _red = 0;
    std::uint8_t _green = 0;
    std::uint8_t _blue = 0;
    std::uint8_t _flags = 0;
};

// A logical palette. Surfaces hold true colour, so selecting and realising one changes no pixel;
// device-independent pictures in index mode take their colours from it.
class XCPalette
{
public:
    XCPalette() = default;
    explicit XCPalette(std::vector<XCPaletteEntry> entries);

    // False for the object of a true-colour picture, which holds no palette.
    bool HasPalette() const { return _created; }
    int EntryCount() const { return static_cast<int>(_entries.size()); }
    const XCPaletteEntry &Entry(int i) const { return _entries.at(static_cast<size_t>(i)); }
    const std::vector<XCPaletteEntry> &Entries() const { return _entries; }

private:
    std::vector<XCPaletteEntry> _entries;
    bool _created = false;
};

// A set of pixels: rectangles and polygons, combined; in device pixels.
class XCRegion
{
public:
    XCRegion() = default;
    static XCRegion Rect(const XCRect &rect);
    static XCRegion Polygon(const QPoint *points, int count, int fill_mode);

    bool Contains(int x, int y) const { return _region.contains(QPoint(x, y)); }
    bool IsEmpty() const { return _region.isEmpty(); }
    XCRect Bounds() const { return XCRect::FromQRect(_region.boundingRect()); }
    // This region becomes a combined with b (RGN_AND, RGN_OR, RGN_DIFF, RGN_COPY).
    void Combine(const XCRegion &a, const XCRegion &b, int mode);
    void Offset(int dx, int dy) { _region.translate(dx, dy); }
    const QRegion &ToQRegion() const { return _region; }

private:
    explicit XCRegion(QRegion region)
        : _region(std::move(region))
    {}

    QRegion _region;
};
