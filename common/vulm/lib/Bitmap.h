#pragma once
// A colour bitmap with a monochrome mask, drawn transparently in two passes; the backing store
// that saves and restores the screen under an animation; a strip of animation frames.

#include "common/platform/Dc.h"
#include "common/platform/Gdi.h"
#include "common/vulm/lib/Xc.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>

class Dib;

// The colour bitmap is black wherever the mask is white (transparent), so that ANDing the mask
// and then ORing the colours leaves the destination alone under transparent pixels. Beside them
// it keeps the picture with the mask as its alpha channel, made once after loading, which draws
// the same in one pass.
class XCBitmap : public XCDeviceBitmap
{
public:
    // Blank, compatible with the DC; blank mask; white as the transparent colour; no mask made.
    XCBitmap(const XCDC *dc, int width, int height);
    // Transparent colour from pixel (0, 0).
    XCBitmap(const Dib &dib, const XCPalette *palette);
    XCBitmap(const Dib &dib, Colour transparent, const XCPalette *palette);
    // Takes over the picture; transparent colour from pixel (0, 0).
    XCBitmap(const QImage &picture, const XCPalette *palette);
    // The mask from its own picture, white where transparent.
    XCBitmap(const Dib &dib, const Dib &mask, const XCPalette *palette);
    // A copy scaled by numerator / denominator.
    XCBitmap(const XCBitmap &source, const XCPalette *palette, int numerator, int denominator,
             int stretch_mode);
    ~XCBitmap() override;

    void Draw(XCDC *destination, const XCRect &rect, QPoint source_point) const;
    void StretchDraw(XCDC *destination, const XCRect &rect, const XCRect &source_rect) const;
    void StretchFrom(const XCBitmap &source, const XCPalette *palette, int stretch_mode);
    void SetBits(const Dib &dib, const XCPalette *palette);
    bool IsOpaque(int x, int y) const;
    void Paste(const XCBitmap &source, const XCPalette *palette, int x, int y);

    Colour Transparent() const { return _transparent; }
    const XCDeviceBitmap &Mask() const { return _mask; }
    const XCMemoryDC &ColorDc() const { return _color_dc; }
    // For drawing the two passes apart: the mask with SRCAND, then the colours with SRCPAINT.
    const XCMemoryDC &MaskDc() const { return _mask_dc; }
    // The picture in premultiplied ARGB, transparent where the mask is white; null when some
    // transparent pixel's colour is not black, which only the two passes draw as they should.
    const QImage *MaskedPicture() const;

protected:
    void MakeSource(const XCPalette *palette);
    void MakeMask();
    // Colours, mask and the one-pass picture of a true-colour picture in one sweep.
    void MakeFromTrueColour(const Dib &dib);

private:
    // Colours and the mask of the transparent colour, steps shared by every way of making them.
    void BlackenTransparent();
    void TakeCornerColour();
    // After the colours or the mask were made: closes the painters on them and makes the picture
    // for the one-pass draw.
    void Settle();
    void MakeMaskedPicture() const;

    static constexpr std::uint64_t NotMade = ~std::uint64_t{0};

    XCMemoryDC _color_dc;
    XCMemoryDC _mask_dc;
    XCDeviceBitmap _mask;
    Colour _transparent = WhiteColour;
    // Cache of MaskedPicture, with the generations of the colours and the mask it was made from:
    // made again when either changed since.
    mutable QImage _masked;
    mutable XCOpaqueRuns _masked_runs;
    mutable std::uint64_t _masked_colours = NotMade;
    mutable std::uint64_t _masked_mask = NotMade;
};

// A memory surface that keeps what lay under a rectangle, to put it back later.
class XCBackingDC : public XCMemoryDC
{
public:
    XCBackingDC(const XCDC *dc, int width, int height);
    ~XCBackingDC() override;

    void Save(const XCDC *source, const XCRect &rect);
    void Restore(XCDC *destination) const;
    int Width() const { return _bitmap.Width(); }
    int Height() const { return _bitmap.Height(); }
    bool IsSaved() const { return _saved; }

private:
    XCDeviceBitmap _bitmap;
    XCRect _rect;
    bool _saved = false;
};

// Frames side by side in one sheet, drawn one after another over a saved background.
class SpriteStrip
{
public:
    SpriteStrip(const XCDC *dc, int width, int height);
    ~SpriteStrip();
    SpriteStrip(const SpriteStrip &) = delete;
    SpriteStrip &operator=(const SpriteStrip &) = delete;

    // loop_frame -1: no loop.
    void Start(XCDC *dc, const XCRect &rect, const XCBitmap *sheet, QPoint first, int frames,
               int loop_frame);
    bool Step(XCDC *dc);
    bool DrawNext(XCDC *dc);
    void DrawCurrent(XCDC *dc);
    void SetFrame(int frame);
    void SaveBackground(const XCDC *dc);
    void RestoreBackground(XCDC *dc);
    int Frame() const { return _frame; }

private:
    const XCBitmap *_sheet = nullptr;
    int _frame = 0;
    int _frames = 0;
    QPoint _source;
    int _loop_frame = -1;
    int _first_x = 0;
    XCRect _rect;
    std::unique_ptr<XCBackingDC> _backing;
};
