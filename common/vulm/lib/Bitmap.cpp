// Masked bitmaps drawn transparently, the store that saves the screen under an animation, and
// animation strips.

#include "common/vulm/lib/Bitmap.h"

#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/Dib.h"

namespace {

constexpr QRgb RgbBits = 0x00FFFFFFu;
constexpr QRgb OpaqueAlpha = 0xFF000000u;
// White in the mask means transparent: ANDing it keeps the destination, and the black colour pixel
// beneath it then ORs in nothing. Black means opaque: it clears the destination for the colour.
constexpr QRgb WhiteMaskPixel = 0xFFFFFFFFu;
constexpr QRgb BlackMaskPixel = 0xFF000000u;
constexpr int TrueColourBits = 24;

// Shrinking a colour bitmap by dropping or merging pixels looks ragged; averaging looks right.
int ColourStretchMode(int mode)
{
    return mode == BLACKONWHITE || mode == WHITEONBLACK ? HALFTONE : mode;
}

} // namespace

// Makes a picture without art, to be filled later. It is settled even so, which brings the
// one-pass picture in step with the two surfaces.
XCBitmap::XCBitmap(const XCDC *dc, int width, int height)
{
    XC_TRACE(TraceLevel);
    if (!CreateCompatible(dc, width, height)) return;
    MakeSource(nullptr);
    _mask_dc.SelectObject(&_mask);
    Settle();
}

// The order of the steps counts: the corner is read through the context that MakeSource sets up,
// the mask is made by comparing with that corner's colour, and Settle builds on both.
XCBitmap::XCBitmap(const Dib &dib, const XCPalette *palette)
{
    XC_TRACE(TraceLevel);
    if (palette == nullptr && dib.BitCount() == TrueColourBits) {
        MakeFromTrueColour(dib);
        return;
    }
    if (!XcCreate(*this, dib, palette)) return;
    MakeSource(palette);
    TakeCornerColour();
    MakeMask();
    Settle();
}

// All the art is true colour without a palette, and a sheet is converted when a level first
// draws with it: one sweep over the picture's rows makes the colours (the transparent ones
// black), the mask and the one-pass picture together. The device contexts' steps that do the same
// for every other picture go through three full-size pictures in between and take several times
// as long; the pixels and the contexts' colours come out the same (a test holds them side by side).
void XCBitmap::MakeFromTrueColour(const Dib &dib)
{
    if (dib.IsEmpty() || !Create(dib.Width(), dib.Height(), false)) return;
    MakeSource(nullptr);
    _mask_dc.SelectObject(&_mask);
    const int width = Width();
    const int height = Height();
    const unsigned char *bits = dib.Bits();
    // Kept in 64 bits, so the offset of a row in a very large picture is not computed in int.
    const std::int64_t row_bytes = dib.RowBytes();
    // The file keeps the bottom row first: pixel (0, 0), the transparent colour, starts the last.
    const unsigned char *corner = bits + (height - 1) * row_bytes;
    // The bytes of a pixel are stored blue, green, red: a corner of 0x10, 0x20, 0x30 gives the key
    // 0x302010.
    const QRgb key = qRgb(corner[2], corner[1], corner[0]) & RgbBits;
    QImage &colours = Image();
    QImage &mask = _mask.Image();
    QImage masked(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        // Turns the rows over: with a height of 3, row 0 is read from stored row 2.
        const unsigned char *in = bits + (height - 1 - y) * row_bytes;
        auto *colour = reinterpret_cast<QRgb *>(colours.scanLine(y));
        auto *cover = reinterpret_cast<QRgb *>(mask.scanLine(y));
        auto *out = reinterpret_cast<QRgb *>(masked.scanLine(y));
        for (int x = 0; x < width; ++x, in += 3) {
            const QRgb rgb = QRgb{in[2]} << 16 | QRgb{in[1]} << 8 | QRgb{in[0]};
            // With the key 0x302010, a pixel of that colour becomes black, white in the mask and 0
            // in the one-pass picture; any other keeps its colour in both pictures and is black in
            // the mask.
            const bool transparent = rgb == key;
            colour[x] = OpaqueAlpha | (transparent ? 0 : rgb);
            cover[x] = transparent ? WhiteMaskPixel : BlackMaskPixel;
            out[x] = transparent ? 0 : OpaqueAlpha | rgb;
        }
    }
    _transparent = FromPixel(key);
    // The colours the steps leave in the colour context: the key as background, then black on
    // white where the transparent pixels were blackened.
    _color_dc.SetBkColor(_transparent);
    if (_transparent != BlackColour) {
        _color_dc.SetBkColor(BlackColour);
        _color_dc.SetTextColor(WhiteColour);
    }
    EndPainting();
    _mask.EndPainting();
    _masked = std::move(masked);
    _masked_runs = XCOpaqueRuns::Of(_masked);
    // With these noted, MaskedPicture hands out the picture just made until the colours or the
    // mask change.
    _masked_colours = Generation();
    _masked_mask = _mask.Generation();
}

XCBitmap::XCBitmap(const Dib &dib, Colour transparent, const XCPalette *palette)
{
    XC_TRACE(TraceLevel);
    if (!XcCreate(*this, dib, palette)) return;
    MakeSource(palette);
    // The caller names the transparent colour, so the corner is not looked at. The top byte is
    // dropped, as it is no part of the colour.
    _transparent = transparent & 0x00FFFFFF;
    MakeMask();
    Settle();
}

XCBitmap::XCBitmap(const QImage &picture, const XCPalette *palette)
{
    XC_TRACE(TraceLevel);
    if (!Attach(picture)) return;
    MakeSource(palette);
    TakeCornerColour();
    MakeMask();
    Settle();
}

XCBitmap::XCBitmap(const Dib &dib, const Dib &mask, const XCPalette *palette)
{
    XC_TRACE(TraceLevel);
    if (!XcCreate(*this, dib, palette)) return;
    MakeSource(palette);
    TakeCornerColour();
    // The mask is taken from its own picture and not worked out from the colours. The corner
    // colour is still recorded, and decides whether the blackening below runs.
    _mask_dc.SelectObject(&_mask);
    (void)XcSetDIBits(&_mask_dc, _mask, mask);
    if (_transparent != BlackColour) BlackenTransparent();
    Settle();
}

XCBitmap::XCBitmap(const XCBitmap &source, const XCPalette *palette, int numerator, int denominator,
                   int stretch_mode)
{
    XC_TRACE(TraceLevel);
    if (denominator == 0 || source.IsNull()) return;
    // The product is taken in 64 bits and the division drops the fraction: a width of 37 at 3/4
    // gives 111 / 4 = 27.
    const int width =
        static_cast<int>(static_cast<long long>(source.Width()) * numerator / denominator);
    const int height =
        static_cast<int>(static_cast<long long>(source.Height()) * numerator / denominator);
    if (!CreateCompatible(&source._color_dc, width, height)) return;
    MakeSource(palette);
    _mask_dc.SelectObject(&_mask);
    // Also copies the transparent colour and settles the bitmap, so nothing is left to do here.
    StretchFrom(source, palette, stretch_mode);
}

XCBitmap::~XCBitmap()
{
    XC_TRACE(TraceLevel);
    // Both contexts let go of their bitmaps before these are destroyed; the colour context has
    // this very object selected.
    _color_dc.RestoreBitmap();
    _mask_dc.RestoreBitmap();
}

// Needs the colour picture to exist already, since the mask takes its size from it. Selecting the
// mask into its own context is left to the callers.
void XCBitmap::MakeSource(const XCPalette *palette)
{
    XC_TRACE(TraceLevel);
    (void)_mask.Create(Width(), Height(), true);
    _color_dc.SelectObject(this);
    if (palette != nullptr) {
        _color_dc.SelectPalette(palette, false);
        _color_dc.RealizePalette();
    }
}

void XCBitmap::MakeMask()
{
    XC_TRACE(TraceLevel);
    _mask_dc.SelectObject(&_mask);
    // A copy from colour to monochrome turns pixels of the source's background colour white and
    // all others black, so the key must be set before the copy.
    _color_dc.SetBkColor(_transparent);
    _mask_dc.BitBlt(0, 0, Width(), Height(), &_color_dc, 0, 0, SRCCOPY);
    // Comes after the mask is taken, because it wipes out the key colour the mask is found by. A
    // black key needs no wiping.
    if (_transparent != BlackColour) BlackenTransparent();
}

void XCBitmap::BlackenTransparent()
{
    // Monochrome to colour: white mask pixels take the background (black), black ones the text
    // colour (white), so the AND clears exactly the transparent pixels.
    _color_dc.SetBkColor(BlackColour);
    _color_dc.SetTextColor(WhiteColour);
    _color_dc.BitBlt(0, 0, Width(), Height(), &_mask_dc, 0, 0, SRCAND);
}

void XCBitmap::TakeCornerColour()
{
    // Must run before the transparent pixels are blackened, or the corner would read as black
    // whatever the key was.
    _transparent = _color_dc.GetPixel(0, 0) & 0x00FFFFFF;
}

// Closes each change made through the contexts. Painting on both surfaces ends before
// MakeMaskedPicture reads their pixels directly.
void XCBitmap::Settle()
{
    EndPainting();
    _mask.EndPainting();
    MakeMaskedPicture();
}

// Rebuilds the picture only when the colours or the mask have a new generation. Null tells Draw to
// use its two passes. The pointer is to a member, so a later rebuild changes what it shows.
const QImage *XCBitmap::MaskedPicture() const
{
    if (IsNull() || _mask.Width() != Width() || _mask.Height() != Height()) return nullptr;
    if (_masked_colours != Generation() || _masked_mask != _mask.Generation()) MakeMaskedPicture();
    return _masked.isNull() ? nullptr : &_masked;
}

void XCBitmap::MakeMaskedPicture() const
{
    // Noted ahead of the early returns, so a picture that cannot be made is not tried again at
    // each draw.
    _masked_colours = Generation();
    _masked_mask = _mask.Generation();
    _masked = QImage();
    _masked_runs = {};
    if (IsNull() || _mask.Width() != Width() || _mask.Height() != Height()) return;
    const QImage &colours = Image();
    const QImage &mask = _mask.Image();
    QImage masked(colours.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < colours.height(); ++y) {
        const auto *colour = reinterpret_cast<const QRgb *>(colours.constScanLine(y));
        const auto *cover = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(masked.scanLine(y));
        for (int x = 0; x < colours.width(); ++x) {
            if ((cover[x] & RgbBits) != RgbBits) {
                out[x] = colour[x] | OpaqueAlpha;
                continue;
            }
            // Under a transparent pixel the colour pass ORs in what is there: only black is
            // the same as leaving the destination alone.
            if ((colour[x] & RgbBits) != 0) return;
            out[x] = 0;
        }
    }
    // Reached only when the whole sweep succeeded; a return from the loop leaves the picture null
    // and its runs empty.
    _masked = masked;
    _masked_runs = XCOpaqueRuns::Of(masked);
}

// Tries the one-pass picture first; without one, or if the destination refuses it, the mask is
// ANDed and then the colours are ORed, in that order. Over 0x123456, an opaque 0xC08040 gives 0
// and then 0xC08040, while a transparent pixel gives 0x123456 both times.
void XCBitmap::Draw(XCDC *destination, const XCRect &rect, QPoint source_point) const
{
    if (destination == nullptr || IsNull()) return;
    const QImage *masked = MaskedPicture();
    if (masked != nullptr &&
        destination->DrawMasked(rect._left, rect._top, rect.Width(), rect.Height(), *masked,
                                source_point.x(), source_point.y(), &_masked_runs))
        return;
    (void)XcBitBlt(destination, rect, &_mask_dc, source_point, SRCAND);
    (void)XcBitBlt(destination, rect, &_color_dc, source_point, SRCPAINT);
}

// Goes by the two passes each time, as the one-pass picture is used only at its own size. Both
// passes take the same source rectangle, which keeps mask and colours in line.
void XCBitmap::StretchDraw(XCDC *destination, const XCRect &rect, const XCRect &source_rect) const
{
    if (destination == nullptr || IsNull()) return;
    (void)XcStretchBlt(destination, rect, &_mask_dc, source_rect, SRCAND);
    (void)XcStretchBlt(destination, rect, &_color_dc, source_rect, SRCPAINT);
}

void XCBitmap::StretchFrom(const XCBitmap &source, const XCPalette *palette, int stretch_mode)
{
    XC_TRACE(TraceLevel);
    if (IsNull() || source.IsNull()) return;
    if (palette != nullptr) {
        _color_dc.SelectPalette(palette, false);
        _color_dc.RealizePalette();
    }
    _color_dc.SetStretchBltMode(ColourStretchMode(stretch_mode));
    _color_dc.StretchBlt(0, 0, Width(), Height(), &source._color_dc, 0, 0, source.Width(),
                         source.Height(), SRCCOPY);
    // The mask takes the mode as given. Averaged colours may leave something other than black
    // under a transparent pixel, and then no one-pass picture is made.
    _mask_dc.SetStretchBltMode(stretch_mode);
    _mask_dc.StretchBlt(0, 0, Width(), Height(), &source._mask_dc, 0, 0, source.Width(),
                        source.Height(), SRCCOPY);
    // Copied, not read from the corner, which the source may have blackened already.
    _transparent = source._transparent;
    Settle();
}

// Replaces the art at the size the bitmap already has, and takes the transparent colour anew from
// the new corner.
void XCBitmap::SetBits(const Dib &dib, const XCPalette *palette)
{
    XC_TRACE(TraceLevel);
    if (IsNull()) return;
    (void)XcSetDIBitsWithPalette(*this, dib, palette);
    if (palette != nullptr) {
        _color_dc.SelectPalette(palette, false);
        _color_dc.RealizePalette();
    }
    TakeCornerColour();
    // An earlier blackening leaves black as the background colour, so the new key has to be set
    // before the mask is copied.
    _color_dc.SetBkColor(_transparent);
    _mask_dc.BitBlt(0, 0, Width(), Height(), &_color_dc, 0, 0, SRCCOPY);
    if (_transparent != BlackColour) BlackenTransparent();
    Settle();
}

bool XCBitmap::IsOpaque(int x, int y) const
{
    // Asks the mask and not the colours, since a black colour pixel may be art or a blackened
    // transparent one.
    return _mask_dc.GetPixel(x, y) == BlackColour;
}

// Copies colours and mask to the same place, so the source's transparent pixels replace what was
// there instead of letting it show through. The transparent colour on record stays as it was.
void XCBitmap::Paste(const XCBitmap &source, const XCPalette *palette, int x, int y)
{
    if (IsNull() || source.IsNull()) return;
    if (palette != nullptr) {
        _color_dc.SelectPalette(palette, false);
        _color_dc.RealizePalette();
    }
    _color_dc.BitBlt(x, y, source.Width(), source.Height(), &source._color_dc, 0, 0, SRCCOPY);
    _mask_dc.BitBlt(x, y, source.Width(), source.Height(), &source._mask_dc, 0, 0, SRCCOPY);
    Settle();
}

XCBackingDC::XCBackingDC(const XCDC *dc, int width, int height)
{
    if (_bitmap.CreateCompatible(dc, width, height)) SelectObject(&_bitmap);
}

XCBackingDC::~XCBackingDC()
{
    // The bitmap is a member and is destroyed before the base context, so it must be deselected
    // here.
    RestoreBitmap();
}

// Keeps the rectangle for Restore, which puts the pixels back at the same place. They are stored
// from (0, 0), so the rectangle should be no larger than the size given at construction.
void XCBackingDC::Save(const XCDC *source, const XCRect &rect)
{
    _rect = rect;
    BitBlt(0, 0, rect.Width(), rect.Height(), source, rect._left, rect._top, SRCCOPY);
    _saved = true;
}

void XCBackingDC::Restore(XCDC *destination) const
{
    if (destination == nullptr) return;
    destination->BitBlt(_rect._left, _rect._top, _rect.Width(), _rect.Height(), this, 0, 0,
                        SRCCOPY);
}

SpriteStrip::SpriteStrip(const XCDC *dc, int width, int height)
    : _backing(std::make_unique<XCBackingDC>(dc, width, height))
{}

SpriteStrip::~SpriteStrip() = default;

// Saves the background at once, so it must be called before a frame is drawn there. The sheet is
// not owned and must outlive the run; a negative loop frame means the strip plays once.
void SpriteStrip::Start(XCDC *dc, const XCRect &rect, const XCBitmap *sheet, QPoint first,
                        int frames, int loop_frame)
{
    _rect = rect;
    _sheet = sheet;
    _source = first;
    _first_x = first.x();
    _frames = frames;
    _loop_frame = loop_frame;
    _frame = 0;
    SaveBackground(dc);
}

// With 3 frames and no loop, calls one to three draw frames 0 to 2 and answer true; the fourth
// only restores the background and answers false; later ones draw nothing. At frame 0 nothing has
// been drawn yet, so nothing is restored.
bool SpriteStrip::Step(XCDC *dc)
{
    if (_frame != 0 && _frame <= _frames) RestoreBackground(dc);
    return DrawNext(dc);
}

bool SpriteStrip::DrawNext(XCDC *dc)
{
    // With 3 frames and loop frame 1 the order is 0, 1, 2, 1, 2 and so on, and the answer stays
    // true.
    if (_frame >= _frames && _loop_frame >= 0) SetFrame(_loop_frame);
    if (_frame < _frames) {
        if (_sheet != nullptr) _sheet->Draw(dc, _rect, _source);
        _source.rx() += _rect.Width();
    }
    ++_frame;
    return _frame <= _frames;
}

// Draws without moving on. DrawNext has already advanced the position, so after it this is the
// frame that comes next, and past the last frame nothing is drawn.
void SpriteStrip::DrawCurrent(XCDC *dc)
{
    if (_frame < _frames && _sheet != nullptr) _sheet->Draw(dc, _rect, _source);
}

void SpriteStrip::SetFrame(int frame)
{
    _frame = frame;
    // Frames lie side by side in the sheet and are counted from the first one: starting at x 10
    // with a width of 32, frame 2 is at 74.
    _source.setX(_first_x + frame * _rect.Width());
}

// Takes whatever is on the destination now, so a frame still showing there would be saved as
// background.
void SpriteStrip::SaveBackground(const XCDC *dc)
{
    _backing->Save(dc, _rect);
}

void SpriteStrip::RestoreBackground(XCDC *dc)
{
    _backing->Restore(dc);
}
