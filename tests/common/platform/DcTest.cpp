/*
 * Checks drawing contexts, bitmaps, regions and fonts by drawing on small surfaces and reading the
 * pixels back. What is expected comes from numbers worked out by hand, from a per-pixel rule
 * written out in a helper, or from the same drawing made by another route, such as a window's
 * painter or a shortcut switched off. Many surfaces start from a pattern, so that a pixel wrongly
 * written or wrongly left shows. Some settings are made on no particular context (line stamps,
 * opaque runs, the text record), and a test that changes one has to put it back before further
 * drawing.
 */
#include "common/platform/Dc.h"

#include "common/platform/BmpFormat.h"
#include "tests/common/platform/QtTestApp.h"

#include <QFontInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A memory surface: a bitmap selected into a context of its own.
struct Surface
{
    // Declared before _dc, so it is destroyed after it: the context it is selected into goes
    // first. The context is given this member's address, which is why surfaces made by a helper
    // are handed round in a unique_ptr and not moved.
    XCDeviceBitmap _bitmap;
    XCDC _dc;

    Surface(int width, int height, bool monochrome = false, Colour fill = WhiteColour)
    {
        // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be
        // used in a constructor. A failed Create is therefore reported, and the lines below still
        // run.
        EXPECT_TRUE(_bitmap.Create(width, height, monochrome));
        _dc.Attach(std::make_unique<XCDCState>());
        _dc.SelectObject(&_bitmap);
        // Rectangles are given as left, top, right and bottom, with right and bottom left out, so
        // this one covers the whole bitmap. The bitmap has to be selected by now, or the fill
        // would have nowhere to land.
        _dc.FillSolidRect({0, 0, width, height}, fill);
    }

    // Reads through the context, so a test that moves the viewport origin sets it back to (0, 0)
    // before it reads with At or Row.
    Colour At(int x, int y) const { return _dc.GetPixel(x, y); }
    std::vector<Colour> Row(int y) const
    {
        std::vector<Colour> row;
        for (int x = 0; x < _bitmap.Width(); ++x)
            row.push_back(At(x, y));
        return row;
    }
};

// The key colour: the copies from colour to monochrome below set it as the source's background,
// and a source pixel of exactly this colour becomes white in the mask.
constexpr Colour Magenta = Rgb(255, 0, 255);

// One source pixel combined with one target pixel. _source_bk matters when a colour source goes to
// a monochrome target, where it is the colour that turns white. _target_text and _target_bk matter
// when a monochrome source goes to a colour target, where black bits take the text colour and
// white bits the background colour. Between two surfaces of the same kind none of the three plays
// a part.
struct RopCase
{
    const char *_name;
    bool _source_monochrome;
    bool _target_monochrome;
    Colour _source;
    Colour _target;
    Colour _source_bk;
    Colour _target_text;
    Colour _target_bk;
    std::uint32_t _rop;
    Colour _expected;
};

// The operations work on the bits of each channel: in ColourAnd, F0 & 3C = 30, 0F & 3C = 0C and FF
// & 3C = 3C, and in ColourPaint the same pairs give FC, 3F and FF. The InvertedMask rows swap the
// target's colours, so a white bit becomes black and clears under SRCAND while a black bit becomes
// white and keeps. Rgb(255, 0, 254) is one step off the key colour and still counts as another
// colour: the match is exact.
const std::array RopCases = {
    RopCase{"ColourCopy", false, false, Rgb(0x12, 0x34, 0x56), Rgb(0xAB, 0xCD, 0xEF), WhiteColour,
            BlackColour, WhiteColour, SRCCOPY, Rgb(0x12, 0x34, 0x56)},
    RopCase{"ColourAnd", false, false, Rgb(0xF0, 0x0F, 0xFF), Rgb(0x3C, 0x3C, 0x3C), WhiteColour,
            BlackColour, WhiteColour, SRCAND, Rgb(0x30, 0x0C, 0x3C)},
    RopCase{"ColourPaint", false, false, Rgb(0xF0, 0x0F, 0xFF), Rgb(0x3C, 0x3C, 0x3C), WhiteColour,
            BlackColour, WhiteColour, SRCPAINT, Rgb(0xFC, 0x3F, 0xFF)},
    RopCase{"BlackPaintKeepsDestination", false, false, BlackColour, Rgb(50, 60, 70), WhiteColour,
            BlackColour, WhiteColour, SRCPAINT, Rgb(50, 60, 70)},
    RopCase{"WhiteMaskAndKeepsDestination", true, false, WhiteColour, Rgb(10, 20, 30), WhiteColour,
            BlackColour, WhiteColour, SRCAND, Rgb(10, 20, 30)},
    RopCase{"BlackMaskAndClearsDestination", true, false, BlackColour, Rgb(10, 20, 30), WhiteColour,
            BlackColour, WhiteColour, SRCAND, BlackColour},
    RopCase{"WhiteBitTakesBackgroundColour", true, false, WhiteColour, Rgb(10, 20, 30), WhiteColour,
            Rgb(1, 2, 3), Rgb(200, 100, 50), SRCCOPY, Rgb(200, 100, 50)},
    RopCase{"BlackBitTakesTextColour", true, false, BlackColour, Rgb(10, 20, 30), WhiteColour,
            Rgb(1, 2, 3), Rgb(200, 100, 50), SRCCOPY, Rgb(1, 2, 3)},
    RopCase{"InvertedMaskClearsTransparent", true, false, WhiteColour, Rgb(9, 8, 7), WhiteColour,
            WhiteColour, BlackColour, SRCAND, BlackColour},
    RopCase{"InvertedMaskKeepsOpaque", true, false, BlackColour, Rgb(9, 8, 7), WhiteColour,
            WhiteColour, BlackColour, SRCAND, Rgb(9, 8, 7)},
    RopCase{"KeyColourBecomesWhiteMask", false, true, Magenta, BlackColour, Magenta, BlackColour,
            WhiteColour, SRCCOPY, WhiteColour},
    RopCase{"OtherColourBecomesBlackMask", false, true, Rgb(255, 0, 254), WhiteColour, Magenta,
            BlackColour, WhiteColour, SRCCOPY, BlackColour},
    RopCase{"MaskOrMask", true, true, WhiteColour, BlackColour, WhiteColour, BlackColour,
            WhiteColour, SRCPAINT, WhiteColour},
};

using RasterOperationTest = ::testing::TestWithParam<RopCase>;

// Colours are set after the surfaces are built, since the fill in the constructor must not depend
// on them. The source's background is set on the source's context and the other two on the
// target's, as the conversion reads them from there.
TEST_P(RasterOperationTest, CombinesSourceAndDestination)
{
    EnsureQtApp();
    const RopCase &c = GetParam();
    Surface source(1, 1, c._source_monochrome, c._source);
    Surface target(1, 1, c._target_monochrome, c._target);
    source._dc.SetBkColor(c._source_bk);
    target._dc.SetTextColor(c._target_text);
    target._dc.SetBkColor(c._target_bk);
    ASSERT_TRUE(target._dc.BitBlt(0, 0, 1, 1, &source._dc, 0, 0, c._rop));
    EXPECT_EQ(target.At(0, 0), c._expected);
}

// The name becomes part of the test's name, which GoogleTest wants unique and without spaces or
// punctuation; a new row of the table has to follow that.
INSTANTIATE_TEST_SUITE_P(Dc, RasterOperationTest, ::testing::ValuesIn(RopCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST(Dc, PatternCopyFillsWithTheBrushAndRefusesUnknownOperations)
{
    EnsureQtApp();
    Surface target(3, 1);
    target._dc.SelectObject(XCBrush::Solid(Rgb(7, 77, 177)));
    ASSERT_TRUE(target._dc.PatBlt(1, 0, 1, 1, PATCOPY));
    EXPECT_EQ(target.Row(0), (std::vector<Colour>{WhiteColour, Rgb(7, 77, 177), WhiteColour}));
    // An operation outside those the context carries out is answered with false, so a caller
    // learns that nothing was combined.
    constexpr std::uint32_t SrcInvert = 0x00660046;
    EXPECT_FALSE(target._dc.BitBlt(0, 0, 1, 1, &target._dc, 0, 0, SrcInvert));
}

// A row of colours that differ in red alone, to write an expected row as short numbers.
std::vector<Colour> Reds(std::initializer_list<int> reds)
{
    std::vector<Colour> row;
    for (int r : reds)
        row.push_back(Rgb(r, 0, 0));
    return row;
}

TEST(Dc, OverlappingCopyWithinOneSurfaceMovesRight)
{
    EnsureQtApp();
    Surface s(6, 1);
    for (int x = 0; x < 6; ++x)
        s._dc.SetPixel(x, 0, Rgb(x + 1, 0, 0));
    // The source columns 0 to 3 overlap the target columns 2 to 5. Copied in place from left to
    // right, column 4 would read column 2 after it had been overwritten, and the row would end 1,
    // 2, 1, 2, 1, 2; the source has to be read as it was before the copy.
    ASSERT_TRUE(s._dc.BitBlt(2, 0, 4, 1, &s._dc, 0, 0, SRCCOPY));
    EXPECT_EQ(s.Row(0), Reds({1, 2, 1, 2, 3, 4}));
}

TEST(Dc, OverlappingCopyWithinOneSurfaceMovesDownAndLeft)
{
    EnsureQtApp();
    Surface s(3, 3);
    for (int y = 0; y < 3; ++y)
        s._dc.SetPixel(1, y, Rgb(y + 1, 0, 0));
    // Pixel (1, 1) is both the source of (0, 2) and the target of the white pixel (2, 0). If the
    // first row were written before the second was read, (0, 2) would turn white instead of taking
    // red 2.
    ASSERT_TRUE(s._dc.BitBlt(0, 1, 2, 2, &s._dc, 1, 0, SRCCOPY));
    EXPECT_EQ(s.At(0, 1), Rgb(1, 0, 0));
    EXPECT_EQ(s.At(0, 2), Rgb(2, 0, 0));
    // Now upwards: (0, 0) is still white and its source (0, 1) holds red 1. White has every bit
    // set, so the AND leaves the source's colour.
    ASSERT_TRUE(s._dc.BitBlt(0, 0, 2, 2, &s._dc, 0, 1, SRCAND));
    EXPECT_EQ(s.At(0, 0), Rgb(1, 0, 0));
}

TEST(Dc, CopyLeavesPixelsWhoseSourceLiesOutsideTheBitmap)
{
    EnsureQtApp();
    Surface source(2, 2, false, Rgb(1, 1, 1));
    Surface target(4, 4);
    // Target pixel (x, y) reads source (x - 1, y + 1), so of the sixteen only (1, 0) and (2, 0)
    // have a source inside the 2 by 2 bitmap. The others must keep their white and not be filled
    // with black or with a repeated edge.
    ASSERT_TRUE(target._dc.BitBlt(0, 0, 4, 4, &source._dc, -1, 1, SRCCOPY));
    EXPECT_EQ(target.At(0, 0), WhiteColour);  // source (-1, 1)
    EXPECT_EQ(target.At(1, 0), Rgb(1, 1, 1)); // source (0, 1)
    EXPECT_EQ(target.At(2, 0), Rgb(1, 1, 1));
    EXPECT_EQ(target.At(3, 0), WhiteColour); // source (2, 1)
    EXPECT_EQ(target.At(1, 1), WhiteColour); // source (0, 2)
}

TEST(Dc, DrawingOriginShiftsLogicalPointsButNotTheClip)
{
    EnsureQtApp();
    Surface s(10, 10);
    // The origin is added to a logical point: (12 - 10, 25 - 20) gives the device pixel (2, 5),
    // read below with the origin back at zero.
    s._dc.SetViewportOrg(-10, -20);
    s._dc.SetPixel(12, 25, BlackColour);
    s._dc.SetViewportOrg(0, 0);
    EXPECT_EQ(s.At(2, 5), BlackColour);

    const XCRegion left = XCRegion::Rect({0, 0, 5, 10});
    s._dc.SelectClipRgn(&left);
    // The clip was selected before the origin moved and stays on device columns 0 to 4. The fill's
    // logical columns 0 to 9 move to 3 to 12, so columns 3 and 4 are what both allow.
    s._dc.SetViewportOrg(3, 0);
    s._dc.FillSolidRect({0, 0, 10, 10}, Rgb(5, 5, 5));
    s._dc.SetViewportOrg(0, 0);
    EXPECT_EQ(s.At(2, 0), WhiteColour);  // left of the shifted fill
    EXPECT_EQ(s.At(4, 0), Rgb(5, 5, 5)); // inside both
    EXPECT_EQ(s.At(5, 0), WhiteColour);  // outside the device clip
}

TEST(Dc, ClipStackIntersectsAndUnwinds)
{
    EnsureQtApp();
    Surface s(10, 1);
    s._dc.PushClip(XCRegion::Rect({0, 0, 6, 1}));
    // Columns 0 to 5 and 3 to 9 meet in 3 to 5: a pushed clip narrows the one below it and does
    // not replace it.
    s._dc.PushClip(XCRegion::Rect({3, 0, 10, 1}));
    EXPECT_EQ(s._dc.ClipDepth(), 2);
    s._dc.FillSolidRect({0, 0, 10, 1}, Rgb(1, 0, 0));
    EXPECT_EQ(s.Row(0), (std::vector<Colour>{WhiteColour, WhiteColour, WhiteColour, Rgb(1, 0, 0),
                                             Rgb(1, 0, 0), Rgb(1, 0, 0), WhiteColour, WhiteColour,
                                             WhiteColour, WhiteColour}));
    s._dc.PopClip();
    s._dc.FillSolidRect({0, 0, 10, 1}, Rgb(2, 0, 0));
    s._dc.PopClip();
    EXPECT_EQ(s._dc.ClipDepth(), 0);
    // Popping once widened the clip back to the outer 0..5.
    EXPECT_EQ(s.Row(0), (std::vector<Colour>{Rgb(2, 0, 0), Rgb(2, 0, 0), Rgb(2, 0, 0), Rgb(2, 0, 0),
                                             Rgb(2, 0, 0), Rgb(2, 0, 0), WhiteColour, WhiteColour,
                                             WhiteColour, WhiteColour}));
    // With the stack empty again nothing holds the fill back, and the last column, outside both
    // pushed clips, takes the colour.
    s._dc.FillSolidRect({0, 0, 10, 1}, Rgb(3, 0, 0));
    EXPECT_EQ(s.At(9, 0), Rgb(3, 0, 0));
}

TEST(Dc, ClipStackPushedInsideOutsideLeavesNothingDrawable)
{
    EnsureQtApp();
    Surface s(10, 1);
    s._dc.PushClip(XCRegion::Rect({0, 0, 3, 1}));
    // Columns 0 to 2 and 5 to 9 do not meet. The empty result has to mean that nothing may be
    // drawn; taken for the absence of a clip it would let the fill cover the whole row.
    s._dc.PushClip(XCRegion::Rect({5, 0, 10, 1}));
    s._dc.FillSolidRect({0, 0, 10, 1}, BlackColour);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(s.At(x, 0), WhiteColour) << x;
    s._dc.PopClip();
    // Popping the inner clip brings back columns 0 to 2 as they were before it, so 2 is visible
    // and 5 is not.
    EXPECT_TRUE(s._dc.IsVisible(2, 0));
    EXPECT_FALSE(s._dc.IsVisible(5, 0));
}

// A five-pointed star drawn in one stroke: its centre is covered twice.
const std::array<QPoint, 5> Star = {QPoint(50, 0), QPoint(80, 95), QPoint(2, 36), QPoint(98, 36),
                                    QPoint(20, 95)};

TEST(Region, PolygonMembershipFollowsTheFillMode)
{
    // The outline runs round the centre twice in the same direction. WINDING takes a point in when
    // that count is not zero; ALTERNATE takes it in when a ray from it crosses the outline an odd
    // number of times, and from the centre it crosses twice. A tip of the star is circled once, so
    // both modes take it in.
    const XCRegion winding = XCRegion::Polygon(Star.data(), 5, WINDING);
    const XCRegion alternate = XCRegion::Polygon(Star.data(), 5, ALTERNATE);
    EXPECT_TRUE(winding.Contains(50, 50));
    EXPECT_FALSE(alternate.Contains(50, 50));
    EXPECT_TRUE(winding.Contains(50, 20)); // a point of the star
    EXPECT_TRUE(alternate.Contains(50, 20));
    EXPECT_FALSE(winding.Contains(5, 90)); // outside, between two points
    EXPECT_FALSE(alternate.Contains(5, 90));
}

TEST(Region, HexagonContainsItsInsideOnly)
{
    const std::array<QPoint, 6> hex = {QPoint(10, 0),  QPoint(30, 0),  QPoint(40, 17),
                                       QPoint(30, 34), QPoint(10, 34), QPoint(0, 17)};
    const XCRegion region = XCRegion::Polygon(hex.data(), 6, WINDING);
    // (2, 17) lies just inside the left corner, on the widest row. (1, 2) and (39, 32) are within
    // the bounding box but beyond the slanted sides: at row 2 the left side stands near column 9,
    // and at row 32 the right side near column 31.
    EXPECT_TRUE(region.Contains(20, 17));
    EXPECT_TRUE(region.Contains(2, 17));
    EXPECT_FALSE(region.Contains(1, 2));
    EXPECT_FALSE(region.Contains(39, 32));
    EXPECT_FALSE(region.Contains(20, 40));
    XCRegion cut;
    // Combine overwrites the region it is called on, so cut may start empty. The rectangle cuts
    // the hexagon at column 20, which Bounds reports as the right edge, itself left out.
    cut.Combine(region, XCRegion::Rect({0, 0, 20, 40}), RGN_AND);
    EXPECT_TRUE(cut.Contains(10, 17));
    EXPECT_FALSE(cut.Contains(25, 17));
    EXPECT_EQ(cut.Bounds()._right, 20);
}

TEST(Dc, PolygonFillFollowsTheFillMode)
{
    EnsureQtApp();
    Surface s(100, 100);
    // The null pen keeps the outline off the surface, so the pixels read below come from the fill
    // alone.
    s._dc.SelectObject(XCPen{PS_NULL, 0, BlackColour});
    s._dc.SelectObject(XCBrush::Solid(BlackColour));
    s._dc.SetPolyFillMode(WINDING);
    ASSERT_TRUE(s._dc.Polygon(Star.data(), 5));
    EXPECT_EQ(s.At(50, 50), BlackColour);
    EXPECT_EQ(s.At(50, 20), BlackColour);
    // Wiped between the two fills: the centre is black from the first one, and an ALTERNATE fill
    // leaves it untouched, so without this it would still read black.
    s._dc.FillSolidRect({0, 0, 100, 100}, WhiteColour);
    s._dc.SetPolyFillMode(ALTERNATE);
    ASSERT_TRUE(s._dc.Polygon(Star.data(), 5));
    EXPECT_EQ(s.At(50, 50), WhiteColour);
    EXPECT_EQ(s.At(50, 20), BlackColour);
}

// One row of red values, stretched to _width pixels in the given mode. Source and target are one
// row high, so the scaling is across only.
struct StretchCase
{
    const char *_name;
    int _mode;
    std::vector<int> _source; // red values of one row
    int _width;
    std::vector<int> _expected;
};

// Shrinking four pixels to two gives each target pixel a pair. BLACKONWHITE joins the pair by AND,
// so 0 and 255 give 0; WHITEONBLACK joins it by OR, so they give 255. COLORONCOLOR takes the pixel
// nearest the middle: (2 * 0 + 1) * 4 / 4 = 1 for the first, so the black pixel 0 is lost. The
// HALFTONE pairs hold equal values, which makes their averages exact.
const std::array StretchCases = {
    StretchCase{"BlackOnWhiteKeepsBlack", BLACKONWHITE, {0, 255, 255, 255}, 2, {0, 255}},
    StretchCase{"WhiteOnBlackKeepsWhite", WHITEONBLACK, {255, 0, 0, 0}, 2, {255, 0}},
    StretchCase{"WhiteOnBlackMergesEachPair", WHITEONBLACK, {0, 255, 0, 0}, 2, {255, 0}},
    StretchCase{"ColourOnColourTakesTheNearest", COLORONCOLOR, {0, 255, 255, 255}, 2, {255, 255}},
    StretchCase{"EnlargingRepeatsPixels", COLORONCOLOR, {10, 20}, 4, {10, 10, 20, 20}},
    StretchCase{"HalftoneAverages", HALFTONE, {0, 0, 200, 200}, 2, {0, 200}},
};

using StretchTest = ::testing::TestWithParam<StretchCase>;

TEST_P(StretchTest, ShrinksOrGrowsByTheMode)
{
    EnsureQtApp();
    const StretchCase &c = GetParam();
    const int width = static_cast<int>(c._source.size());
    Surface source(width, 1);
    for (int x = 0; x < width; ++x)
        source._dc.SetPixel(x, 0, Rgb(c._source[static_cast<size_t>(x)], 0, 0));
    Surface target(c._width, 1);
    // The mode belongs to the target context, the one StretchBlt is called on; the source's mode
    // stays as it was.
    target._dc.SetStretchBltMode(c._mode);
    ASSERT_TRUE(target._dc.StretchBlt(0, 0, c._width, 1, &source._dc, 0, 0, width, 1, SRCCOPY));
    std::vector<int> reds;
    for (Colour colour : target.Row(0))
        reds.push_back(RedOf(colour));
    EXPECT_EQ(reds, c._expected);
}

INSTANTIATE_TEST_SUITE_P(Dc, StretchTest, ::testing::ValuesIn(StretchCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST(Dc, StretchFillsTheDestinationRectangleOnly)
{
    EnsureQtApp();
    Surface source(3, 2, false, BlackColour);
    Surface target(10, 10);
    // Six columns from 1 and five rows from 2 end at column 6 and row 6. The four white checks are
    // the pixels just beyond each side, where a size rounded up would show.
    ASSERT_TRUE(target._dc.StretchBlt(1, 2, 6, 5, &source._dc, 0, 0, 3, 2, SRCCOPY));
    EXPECT_EQ(target.At(1, 2), BlackColour);
    EXPECT_EQ(target.At(6, 6), BlackColour);
    EXPECT_EQ(target.At(7, 6), WhiteColour);
    EXPECT_EQ(target.At(6, 7), WhiteColour);
    EXPECT_EQ(target.At(0, 2), WhiteColour);
    EXPECT_EQ(target.At(1, 1), WhiteColour);
}

TEST(Dc, StretchOfASourcePartlyOutsideDrawsTheInsidePartInProportion)
{
    EnsureQtApp();
    Surface source(2, 2, false, BlackColour);
    Surface target(8, 4);
    // The source rectangle is four columns wide, but the bitmap has two. The scale comes from the
    // rectangle as asked, 8 / 4 = 2, so the two real columns fill target columns 0 to 3 and the
    // right half stays white. Clipping the source before working out the scale would spread them
    // over all eight.
    ASSERT_TRUE(target._dc.StretchBlt(0, 0, 8, 4, &source._dc, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(target.At(3, 3), BlackColour);
    EXPECT_EQ(target.At(4, 0), WhiteColour);
}

// A picture of every pixel its own colour, at 8 bits (a colour table) or 24.
struct Picture
{
    // Owns the memory of the whole picture: the header, then the colour table if there is one,
    // then the rows from _bits_offset on. What Ref returns points into it.
    BmpBlock _block;

    Picture(int width, int height, int bits)
    {
        // A 24-bit picture carries its colours in the pixels and has no table, so the loop over
        // the table does not run for it.
        const int colours = bits == 8 ? 256 : 0;
        EXPECT_TRUE(MakeBmpBlock(width, height, bits, colours, _block));
        unsigned char *table = _block._data.get() + BmpInfoHeaderSize;
        for (int i = 0; i < colours; ++i) {
            // A table entry is four bytes, stored as blue, green, red and a spare byte. Entry 40
            // is blue 40, green 215 and red 280 - 256 = 24. Blue is the index itself, so no two
            // entries are alike and a wrong index shows as a wrong colour.
            table[4 * i] = static_cast<unsigned char>(i);
            table[4 * i + 1] = static_cast<unsigned char>(255 - i);
            table[4 * i + 2] = static_cast<unsigned char>(i * 7);
        }
        // Rows of a bitmap file are padded to a multiple of four bytes, so a row's start has to be
        // worked out from this and not from the width: 23 pixels of 3 bytes take 69 bytes, but the
        // rows lie 72 apart.
        const std::int64_t row_bytes = BmpRowBytes(width, bits);
        for (int y = 0; y < height; ++y) {
            unsigned char *row = _block._data.get() + _block._bits_offset + y * row_bytes;
            for (int x = 0; x < width; ++x) {
                if (bits == 8) {
                    // Kept to the low byte, the index wraps round the table: x = 229 in row 1
                    // gives 266 - 256 = 10. The factor 37 makes neighbouring rows differ, so a row
                    // read from the wrong place is noticed.
                    row[x] = static_cast<unsigned char>(x + 37 * y);
                    continue;
                }
                // Blue holds the column, green the stored row and red their product, so for widths
                // up to 256 a pixel's colour tells where it was stored.
                row[3 * x] = static_cast<unsigned char>(x);
                row[3 * x + 1] = static_cast<unsigned char>(y);
                row[3 * x + 2] = static_cast<unsigned char>(x * y);
            }
        }
    }
    // The pointers returned lead into this picture's block, so a Ref may not be used after the
    // Picture is gone.
    XCDibRef Ref() const
    {
        unsigned char *data = _block._data.get();
        return {data, data + BmpInfoHeaderSize, data + _block._bits_offset, _block._colors, 0};
    }
};

// A true-colour picture's part read into an image: every pixel its own blue, green and red
// bytes, whatever the part's left edge and width (the rows are read several pixels a step).
TEST(Dc, ATrueColourPicturesPartReadsEveryPixelsOwnBytes)
{
    EnsureQtApp();
    const Picture picture(23, 5, 24);
    // The parts start at odd and even columns and are 1 to 23 pixels wide, so a reader that takes
    // several pixels a step is left with different remainders. Several parts end at column 22, the
    // last one, where reading a whole step would run past the pixels of the row.
    const QRect parts[] = {QRect(0, 0, 23, 5), QRect(1, 0, 4, 5),  QRect(2, 1, 5, 3),
                           QRect(3, 2, 8, 1),  QRect(5, 0, 9, 5),  QRect(19, 4, 4, 1),
                           QRect(22, 0, 1, 5), QRect(6, 3, 17, 2), QRect(0, 0, 3, 1)};
    for (const QRect &part : parts) {
        SCOPED_TRACE(QString("%1,%2 %3x%4")
                         .arg(part.x())
                         .arg(part.y())
                         .arg(part.width())
                         .arg(part.height())
                         .toStdString());
        const QImage image = DibToImage(picture.Ref(), nullptr, part);
        ASSERT_EQ(image.size(), part.size());
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x) {
                // The picture's rows are stored bottom-up.
                const int px = part.x() + x;
                // For the part at (2, 1), the image's first pixel is column 2 of the picture's
                // second row from the top, stored as row 5 - 1 - 1 = 3. It must read as red 2 * 3
                // = 6, green 3 and blue 2.
                const int stored_row = 5 - 1 - (part.y() + y);
                ASSERT_EQ(image.pixel(x, y), qRgb((px * stored_row) & 0xFF, stored_row, px))
                    << x << "," << y;
            }
    }
}

TEST(Dc, APictureStretchedByNearestPixelsTakesTheBitmapStretchsPixels)
{
    EnsureQtApp();
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const Picture picture(230, 15, bits);
        Surface source(230, 15);
        // Puts the same picture into a bitmap, so that one set of pixels can be stretched by two
        // routes: straight from the picture's bytes and from a surface.
        ASSERT_TRUE(source._dc.SetDIBits(source._bitmap, picture.Ref()));
        // Shrinking by 55 / 111 across and half down, and growing, from inner parts.
        struct Part
        {
            // _to names the edges, with right and bottom left out, while _from is a QRect of a
            // corner and a size. Part {3, 2, 58, 5} is 55 wide and 3 high.
            XCRect _to;
            QRect _from;
        };
        for (const Part &part :
             {Part{{0, 0, 55, 7}, QRect(0, 0, 111, 14)}, Part{{3, 2, 58, 5}, QRect(111, 1, 111, 6)},
              Part{{0, 0, 40, 30}, QRect(5, 3, 13, 9)}}) {
            Surface by_picture(60, 30);
            Surface by_bitmap(60, 30);
            // Each target holds its own stretch mode. Left at different modes, the two routes
            // could choose or join pixels in different ways and differ for that reason.
            for (Surface *target : {&by_picture, &by_bitmap})
                target->_dc.SetStretchBltMode(COLORONCOLOR);
            const QRect &f = part._from;
            ASSERT_TRUE(by_picture._dc.StretchDIBits(
                part._to._left, part._to._top, part._to.Width(), part._to.Height(), f.x(), f.y(),
                f.width(), f.height(), picture.Ref(), SRCCOPY));
            ASSERT_TRUE(by_bitmap._dc.StretchBlt(part._to._left, part._to._top, part._to.Width(),
                                                 part._to.Height(), &source._dc, f.x(), f.y(),
                                                 f.width(), f.height(), SRCCOPY));
            // The whole surface is compared, not just the stretched part, so a pixel drawn outside
            // the target rectangle by one of the routes is caught as well.
            for (int y = 0; y < 30; ++y)
                ASSERT_EQ(by_picture.Row(y), by_bitmap.Row(y)) << "row " << y;
        }
    }
}

TEST(Dc, LinesLeaveOutTheirEndPixel)
{
    EnsureQtApp();
    Surface s(8, 3);
    s._dc.MoveTo(1, 1);
    ASSERT_TRUE(s._dc.LineTo(6, 1));
    EXPECT_EQ(s.At(0, 1), WhiteColour);
    // Columns 1 to 5 are drawn and the end point at 6 is left, so that a line carried on from
    // there does not draw the joint twice.
    for (int x = 1; x < 6; ++x)
        EXPECT_EQ(s.At(x, 1), BlackColour) << x;
    EXPECT_EQ(s.At(6, 1), WhiteColour);
}

TEST(Dc, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    EnsureQtApp();
    Surface s(8, 8);
    s._dc.SelectObject(XCPen{PS_SOLID, 1, Rgb(200, 0, 0)});
    s._dc.SelectObject(XCBrush::Solid(Rgb(0, 0, 200)));
    // The right and bottom edges are left out, so the outline runs over columns 1 to 5 and rows 1
    // to 4. The pen's pixels lie within that box and the brush fills what they enclose.
    ASSERT_TRUE(s._dc.Rectangle(1, 1, 6, 5));
    EXPECT_EQ(s.At(1, 1), Rgb(200, 0, 0));
    EXPECT_EQ(s.At(5, 4), Rgb(200, 0, 0));
    EXPECT_EQ(s.At(3, 2), Rgb(0, 0, 200));
    EXPECT_EQ(s.At(6, 4), WhiteColour);
    EXPECT_EQ(s.At(5, 5), WhiteColour);
}

TEST(Dc, EllipseWithAHollowBrushLeavesItsInside)
{
    EnsureQtApp();
    Surface s(20, 20);
    // No pen is selected, so the outline comes from the default black one. The hollow brush must
    // leave the middle as it was and not paint it white, which this white surface cannot tell
    // apart; what is shown is that it does not turn dark.
    s._dc.SelectObject(XCBrush::Hollow());
    ASSERT_TRUE(s._dc.Ellipse(0, 0, 20, 20));
    EXPECT_EQ(s.At(10, 10), WhiteColour);
    EXPECT_EQ(s.At(10, 0), BlackColour);
    EXPECT_EQ(s.At(0, 0), WhiteColour);
}

TEST(Dc, SaveAndRestoreTakeBackTheState)
{
    EnsureQtApp();
    Surface s(2, 2);
    // The number returned names this state for RestoreDC. Colour, origin and the stack of clips
    // are all changed after it, and one restore has to bring the three back together, the pushed
    // clip without a PopClip of its own.
    const int saved = s._dc.SaveDC();
    s._dc.SetTextColor(Rgb(1, 2, 3));
    s._dc.SetViewportOrg(5, 5);
    s._dc.PushClip(XCRegion::Rect({0, 0, 1, 1}));
    ASSERT_TRUE(s._dc.RestoreDC(saved));
    EXPECT_EQ(s._dc.GetTextColor(), BlackColour);
    EXPECT_EQ(s._dc.GetViewportOrg(), QPoint(0, 0));
    EXPECT_EQ(s._dc.ClipDepth(), 0);
    EXPECT_FALSE(s._dc.RestoreDC(-1));
}

TEST(Font, WindowsFacesResolveToTheirMetricTwins)
{
    EnsureQtApp();
    EXPECT_EQ(XCFont::ResolveFace("Arial"), "Liberation Sans");
    EXPECT_EQ(XCFont::ResolveFace("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(XCFont::ResolveFace("Courier"), "Courier");
    // QFontInfo reports the family Qt really found, not the one asked for, so this line passes
    // only where that family is available to the test.
    EXPECT_EQ(QFontInfo(XCFont("Arial", -12).ToQFont()).family(), "Liberation Sans");
    // Points become pixels at 96 to the inch, 72 points being an inch: 10 * 96 / 72 is 13.3,
    // rounded to 13, and 18 gives 24. The minus sign asks for a character height and not a cell
    // height.
    EXPECT_EQ(FontHeightForPoints(10), -13);
    EXPECT_EQ(FontHeightForPoints(18), -24);
}

TEST(Font, PositiveHeightIsTheCellAndNegativeTheCharacter)
{
    EnsureQtApp();
    Surface s(4, 4);
    s._dc.SelectObject(XCFont("Arial", 30));
    // A positive height asks for the whole cell, so the extent should be 30; one pixel either way
    // is left for rounding.
    const int cell = s._dc.GetTextExtent("Hg").height();
    EXPECT_GE(cell, 29);
    EXPECT_LE(cell, 31);
    // The cell of a 30-pixel character is about 1.12 times taller.
    s._dc.SelectObject(XCFont("Arial", -30));
    // A negative height asks for the character without the room above it, so the cell comes out
    // larger: 30 * 1.12 is about 33.6, inside the 33 to 35 allowed.
    const int taller = s._dc.GetTextExtent("Hg").height();
    EXPECT_GE(taller, 33);
    EXPECT_LE(taller, 35);
    s._dc.SelectObject(XCFont("Arial", -30, FW_BOLD));
    EXPECT_GT(s._dc.GetTextExtent("Hello").width(), 0);
}

// A condensed copy keeps the cell height and narrows the text about by its stretch; a font seen
// before the change (its metrics cached) gives the new width after it.
TEST(Font, StretchNarrowsTheTextAndKeepsTheCell)
{
    EnsureQtApp();
    Surface s(4, 4);
    XCFont font("MS Sans Serif", 14, FW_BOLD);
    s._dc.SelectObject(font);
    const QSize natural = s._dc.GetTextExtent("Strength 100%");
    // Asked before the stretch so that the metrics are already kept. Without this call a kept
    // width that outlives SetStretch would go unseen.
    const int cached = font.Metrics().horizontalAdvance("Strength 100%");
    font.SetStretch(80);
    EXPECT_EQ(font.Stretch(), 80);
    // Selected again after the change, since the test does not count on the context following a
    // font altered outside it.
    s._dc.SelectObject(font);
    const QSize condensed = s._dc.GetTextExtent("Strength 100%");
    EXPECT_EQ(condensed.height(), natural.height());
    // A stretch of 80 should give 80 percent of the natural width. The bounds of 75 and 85 leave
    // room for glyph widths rounded to whole pixels.
    EXPECT_LT(condensed.width(), natural.width() * 85 / 100);
    EXPECT_GT(condensed.width(), natural.width() * 75 / 100);
    EXPECT_EQ(font.Metrics().horizontalAdvance("Strength 100%"), condensed.width());
    EXPECT_NE(font.Metrics().horizontalAdvance("Strength 100%"), cached);
}

// Columns and rows holding any pixel other than white.
QRect Ink(const Surface &s)
{
    // Starts as a null rectangle, for which united gives back the other one, so the first dark
    // pixel sets the box. It stays null when the surface is all white.
    QRect ink;
    for (int y = 0; y < s._bitmap.Height(); ++y)
        for (int x = 0; x < s._bitmap.Width(); ++x)
            if (s.At(x, y) != WhiteColour) ink = ink.united(QRect(x, y, 1, 1));
    return ink;
}

TEST(Dc, TextAlignsOnItsReferencePoint)
{
    EnsureQtApp();
    Surface s(200, 80);
    s._dc.SelectObject(XCFont("Arial", -20));
    s._dc.SetBkMode(TRANSPARENT);
    s._dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    ASSERT_TRUE(s._dc.TextOut(100, 40, "HHHH"));
    const QRect centred = Ink(s);
    // right() of a QRect is the last column inside it, so 1 is added to get the far edge before
    // the middle is taken. Two pixels are allowed because the blank space at the sides of a letter
    // is not the same on both.
    EXPECT_LE(std::abs((centred.left() + centred.right() + 1) / 2 - 100), 2);
    EXPECT_EQ(centred.bottom(), 39); // capitals sit on the baseline
    s._dc.FillSolidRect({0, 0, 200, 80}, WhiteColour);
    s._dc.SetTextAlign(TA_RIGHT | TA_TOP);
    ASSERT_TRUE(s._dc.TextOut(100, 40, "HHHH"));
    const QRect right = Ink(s);
    // The text ends at 100, itself left out, so column 99 is the last the ink may reach. The lower
    // bound allows for the blank space that follows an H within its width.
    EXPECT_LE(right.right(), 99);
    EXPECT_GE(right.right(), 95);
    // With TA_TOP the cell begins at row 40, and capitals begin lower down, below the room kept
    // for accents.
    EXPECT_GT(right.top(), 40);
}

// A text drawn with its width given (measured once for a halo drawn five times) lands where
// the measuring TextOut puts it, at every alignment, opaque or not.
TEST(Dc, TextWithItsWidthGivenPutsTheSamePixels)
{
    EnsureQtApp();
    const QString text = "Harrow Ford +";
    for (const int align : {TA_LEFT, TA_CENTER, TA_RIGHT}) {
        for (const int mode : {TRANSPARENT, OPAQUE}) {
            SCOPED_TRACE(testing::Message() << "align " << align << ", mode " << mode);
            // Each call draws on a surface of its own with the same settings, so the two pictures
            // can differ only through the width handed to TextOut.
            const auto draw = [&](bool given) {
                Surface s(240, 60);
                s._dc.SelectObject(XCFont("Arial", -17));
                s._dc.SetBkMode(mode);
                s._dc.SetBkColor(Rgb(0, 200, 0));
                s._dc.SetTextAlign(align | TA_BASELINE);
                const int width = s._dc.GetTextExtent(text).width();
                EXPECT_TRUE(given ? s._dc.TextOut(121, 37, text, width)
                                  : s._dc.TextOut(121, 37, text));
                // A deep copy, so that the picture owns its pixels when the surface is gone at the
                // end of the call.
                return s._bitmap.Image().copy();
            };
            const QImage measured = draw(false);
            // Without this, two empty pictures would be equal and the test would pass with no text
            // drawn.
            EXPECT_NE(measured, Surface(240, 60)._bitmap.Image()); // something was drawn
            EXPECT_EQ(draw(true), measured);
        }
    }
}

// A text is laid out once and its glyphs drawn again while the same text is drawn in the same
// font (a label's halo draws it five times over). Every draw, the first and the repeated, and
// after another text or font came between, puts the pixels the painter's own drawing of the text
// puts.
TEST(Dc, TextPutsThePaintersPixelsLaidOutAnewOrKept)
{
    EnsureQtApp();
    struct Case
    {
        const char *_face;
        int _height;
        int _weight;
        bool _italic;
        bool _underline;
        const char *_text;
    };
    const Case cases[] = {
        {"Arial", -9, FW_NORMAL, false, false, "Harrow Ford"},
        {"Arial", -13, FW_BOLD, false, false, "AVATAR Tj. ffi fl"},
        {"Arial", -17, FW_NORMAL, true, false, "Little Ridge 12"},
        {"Times New Roman", 21, FW_NORMAL, false, false, "Wheat (West)"},
        {"Arial", -13, FW_NORMAL, false, true, "Underlined"},
        {"Arial", -13, FW_NORMAL, false, false, "Line\nbreak"},
    };
    // The four corners come first and the null offset last, so the black text lands on top of its
    // white halo. Later code tells the two apart by isNull.
    const QPoint halo[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, 0}};
    for (const int align : {TA_LEFT, TA_CENTER}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c._text << " " << c._height << ", align " << align);
            const XCFont font(c._face, c._height, c._weight, c._italic, c._underline);
            const QString text = QString::fromUtf8(c._text);
            const QFontMetrics &metrics = font.Metrics();
            const int width = metrics.horizontalAdvance(text);
            // The reference is drawn by QPainter alone. Its ground is mid grey because the halo is
            // white and the text black: both have to stand out from it.
            QImage expected(240, 60, QImage::Format_RGB32);
            expected.fill(qRgb(128, 128, 128));
            {
                QPainter p(&expected);
                p.setFont(font.ToQFont());
                for (const QPoint d : halo) {
                    p.setPen(d.isNull() ? QColor(Qt::black) : QColor(Qt::white));
                    // Centring subtracts half the width in whole pixels, and the context has to
                    // round the same way: a width of 77 gives 120 - 38 = 82. Rounded otherwise,
                    // the text would lie one column off and every glyph would differ.
                    const int left = align == TA_CENTER ? 120 - width / 2 : 20;
                    p.drawText(QPoint(left + d.x(), 37 + d.y()), text);
                }
            }
            // Drawn and measured before it: the same text in another font, another text in
            // this font, or the text itself and then more other texts than are kept; the kept
            // layout and width are not the halo's in any case.
            enum Before { SameTextOtherFont, OtherTextSameFont, ManyTexts };
            for (const Before before : {SameTextOtherFont, OtherTextSameFont, ManyTexts}) {
                SCOPED_TRACE(before == SameTextOtherFont   ? "after the text in another font"
                             : before == OtherTextSameFont ? "after another text in the font"
                                                           : "after many other texts");
                Surface s(240, 60, false, Rgb(128, 128, 128));
                s._dc.SetBkMode(TRANSPARENT);
                s._dc.SetTextColor(Rgb(0, 0, 255));
                s._dc.SetTextAlign(TA_CENTER | TA_BASELINE);
                // The first case draws the same text in a larger font, so a layout looked up by
                // its text alone would bring back glyphs of the wrong size. The second draws the
                // text with an x added in the right font, so one looked up by font alone would be
                // wrong too.
                s._dc.SelectObject(before == SameTextOtherFont ? XCFont("Arial", -30) : font);
                EXPECT_TRUE(
                    s._dc.TextOut(120, 30, before == OtherTextSameFont ? text + "x" : text));
                // The number at the end makes the twelve texts differ, which pushes out a layout
                // kept from the first draw. In the other two cases the condition is false at once
                // and the loop does nothing.
                for (int i = 0; before == ManyTexts && i < 12; ++i)
                    EXPECT_TRUE(s._dc.TextOut(120, 30, text.left(i % 3 + 1) + QString::number(i)));
                // Wipes what the warming-up drew, so that the picture compared holds the halo and
                // the text alone.
                s._dc.FillSolidRect({0, 0, 240, 60}, Rgb(128, 128, 128));
                s._dc.SelectObject(font);
                s._dc.SetTextAlign(align | TA_BASELINE);
                for (const QPoint d : halo) {
                    s._dc.SetTextColor(d.isNull() ? BlackColour : WhiteColour);
                    const int x = (align == TA_CENTER ? 120 : 20) + d.x();
                    // Offsets to the left let TextOut measure the text and the others hand it the
                    // width, so both forms are mixed while one layout is in use.
                    EXPECT_TRUE(d.x() < 0 ? s._dc.TextOut(x, 37 + d.y(), text)
                                          : s._dc.TextOut(x, 37 + d.y(), text, width));
                }
                // Pictures of different formats do not compare equal in Qt, so the surface's image
                // is brought to the format of the reference first.
                EXPECT_EQ(s._bitmap.Image().convertToFormat(QImage::Format_RGB32), expected);
            }
        }
    }
}

TEST(Dc, OpaqueTextFillsItsCellWithTheBackgroundColour)
{
    EnsureQtApp();
    Surface s(100, 40);
    s._dc.SelectObject(XCFont("Arial", 20));
    s._dc.SetBkColor(Rgb(0, 200, 0));
    // No background mode is set here, so this also shows that a new context fills the cell behind
    // its text. The cell starts at (10, 5) and is as large as GetTextExtent says: its last pixel
    // takes the background colour and the next column and row stay white.
    ASSERT_TRUE(s._dc.TextOut(10, 5, "x"));
    const QSize extent = s._dc.GetTextExtent("x");
    EXPECT_EQ(s.At(10, 5), Rgb(0, 200, 0));
    EXPECT_EQ(s.At(10 + extent.width() - 1, 5 + extent.height() - 1), Rgb(0, 200, 0));
    EXPECT_EQ(s.At(10 + extent.width(), 5), WhiteColour);
    EXPECT_EQ(s.At(10, 5 + extent.height()), WhiteColour);
}

TEST(Dc, TextRecordHoldsEachTextWithItsPlaceColourAndFontWhileSet)
{
    EnsureQtApp();
    Surface s(120, 60);
    std::vector<XCDrawnText> record;
    s._dc.TextOut(1, 1, "before"); // not recorded: no record set
    // The record is a plain pointer to a local vector, set for all drawing and not for one
    // context. It has to be taken away with nullptr before the vector goes out of scope, or later
    // texts would be written to memory that is gone.
    SetTextRecord(&record);
    s._dc.SetViewportOrg(5, 7);
    s._dc.SelectObject(XCFont("Arial", -12, FW_BOLD));
    s._dc.SetTextColor(Rgb(255, 0, 0));
    s._dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    s._dc.TextOut(10, 20, "1,2");
    s._dc.SetTextColor(Rgb(0, 0, 255));
    s._dc.DrawText("box", {0, 0, 40, 10}, DT_CENTER);
    SetTextRecord(nullptr);
    s._dc.TextOut(1, 1, "after");

    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0]._text, "1,2");
    EXPECT_EQ(record[0]._at, QPoint(15, 27)); // logical point moved by the origin
    EXPECT_FALSE(record[0]._formatted);
    // The field holds text alignment flags after TextOut and the format flags after DrawText.
    // _formatted tells which set to read it by.
    EXPECT_EQ(record[0]._alignment, unsigned(TA_CENTER | TA_BASELINE));
    EXPECT_EQ(record[0]._colour, Rgb(255, 0, 0));
    EXPECT_EQ(record[0]._font.Face(), "Arial");
    EXPECT_EQ(record[0]._font.Height(), -12);
    EXPECT_EQ(record[0]._font.Weight(), FW_BOLD);
    EXPECT_FALSE(record[0]._window);
    EXPECT_EQ(record[1]._text, "box");
    EXPECT_TRUE(record[1]._formatted);
    // Both corners move by the origin (5, 7): {0, 0, 40, 10} becomes {5, 7, 45, 17}. For a text
    // placed in a rectangle this is the place recorded, where TextOut records a point.
    EXPECT_EQ(record[1]._rect, (XCRect{5, 7, 45, 17}));
    EXPECT_EQ(record[1]._alignment, unsigned(DT_CENTER));
    EXPECT_EQ(record[1]._colour, Rgb(0, 0, 255));
}

TEST(Dc, DrawTextCentresInItsRectangleAndStaysInside)
{
    EnsureQtApp();
    Surface s(120, 60);
    s._dc.SelectObject(XCFont("MS Sans Serif", 14));
    s._dc.SetBkMode(TRANSPARENT);
    const XCRect box{20, 10, 100, 50};
    ASSERT_TRUE(s._dc.DrawText("HH", box, DT_CENTER | DT_VCENTER | DT_SINGLELINE));
    const QRect ink = Ink(s);
    // The middle of columns 20 to 100 is 60 and that of rows 10 to 50 is 30. The limit is wider
    // downwards because the cell is centred, not the capitals, which do not fill it.
    EXPECT_LE(std::abs((ink.left() + ink.right() + 1) / 2 - 60), 2);
    EXPECT_LE(std::abs((ink.top() + ink.bottom() + 1) / 2 - 30), 4);
    s._dc.FillSolidRect({0, 0, 120, 60}, WhiteColour);
    // Sixteen letters are far wider than the 20 columns given, so they are cut at the rectangle:
    // column 39 is the last before its right edge at 40.
    ASSERT_TRUE(s._dc.DrawText("HHHHHHHHHHHHHHHH", {20, 10, 40, 50}, DT_LEFT | DT_SINGLELINE));
    const QRect cut = Ink(s);
    EXPECT_GE(cut.left(), 20);
    EXPECT_LE(cut.right(), 39);
}

TEST(Dc, WindowContextCopiesThroughThePainterOnly)
{
    EnsureQtApp();
    Surface source(2, 2, false, Rgb(9, 9, 9));
    QImage window(4, 4, QImage::Format_RGB32);
    window.fill(Qt::white);
    {
        // The context is made after the painter and so ends before it. Both have to be finished
        // when the window's pixels are read below the block.
        QPainter painter(&window);
        XCDC dc(&painter, window.size());
        EXPECT_TRUE(dc.IsWindow());
        ASSERT_TRUE(dc.BitBlt(1, 1, 2, 2, &source._dc, 0, 0, SRCCOPY));
        // A painter can be drawn through but not read back, so a window context answers
        // InvalidColour and the results are taken from the image instead.
        EXPECT_EQ(dc.GetPixel(1, 1), InvalidColour);
        dc.SetViewportOrg(-1, 0);
        // Logical column 1 less 1 is device column 0, so the single pixel at (0, 0) shows that a
        // window context applies the origin too.
        dc.FillSolidRect({1, 0, 2, 1}, Rgb(5, 0, 0));
    }
    EXPECT_EQ(FromPixel(window.pixel(1, 1)), Rgb(9, 9, 9));
    EXPECT_EQ(FromPixel(window.pixel(2, 2)), Rgb(9, 9, 9));
    EXPECT_EQ(FromPixel(window.pixel(3, 3)), WhiteColour);
    EXPECT_EQ(FromPixel(window.pixel(0, 0)), Rgb(5, 0, 0));
}

TEST(Dc, MonochromeSurfaceHoldsOnlyBlackAndWhite)
{
    EnsureQtApp();
    Surface s(2, 1, true);
    // SetPixel answers the colour that was stored, not the one asked for: light grey becomes white
    // and the dark purple black.
    EXPECT_EQ(s._dc.SetPixel(0, 0, Rgb(200, 200, 200)), WhiteColour);
    EXPECT_EQ(s._dc.SetPixel(1, 0, Rgb(100, 0, 100)), BlackColour);
    XCDeviceBitmap compatible;
    // The new bitmap takes its kind from the bitmap selected into the context, so a copy made to
    // match a mask is itself a mask.
    ASSERT_TRUE(compatible.CreateCompatible(&s._dc, 3, 3));
    EXPECT_TRUE(compatible.IsMonochrome());
    // No pixels in one direction and a side of 40000 are both refused with false.
    EXPECT_FALSE(compatible.Create(0, 5, false));
    EXPECT_FALSE(compatible.Create(40000, 5, false));
}

// ---------------------------------------------------------------------------------------------
// The copies run on Qt's composition modes; these check them against each operation's own
// per-pixel rule on patterns where every kind of pixel meets every other, with clips, origins,
// sources partly outside, monochrome surfaces and a window's painter.

constexpr Colour TextColour = Rgb(1, 2, 3);
// Neither this nor TextColour occurs in PatternColour, so a copied mask pixel that was coloured
// wrongly is not mistaken for a pixel of the pattern.
constexpr Colour BkColour = Rgb(200, 100, 50);

// A pattern that depends on nothing but its arguments, so two surfaces filled with one seed start
// out equal. For (1, 1) and seed 1 the index is (7 + 13 + 5 + 1) % 6 = 2, white. The key colour is
// among the six, so copies to a mask give both values. The arguments must not be negative: a
// negative remainder turned into size_t would index far outside the array.
Colour PatternColour(int x, int y, int seed, bool monochrome)
{
    static constexpr std::array<Colour, 6> Colours = {
        Magenta, BlackColour, WhiteColour, Rgb(200, 40, 10), Rgb(12, 180, 90), Rgb(90, 90, 250)};
    if (monochrome) return (x + 2 * y + seed) % 3 == 0 ? WhiteColour : BlackColour;
    return Colours[static_cast<size_t>((x * 7 + y * 13 + seed * 5 + x * y) % 6)];
}

// The pixels a window shows: an image a painter is opened on, as on a widget.
struct Window
{
    QImage _image;
    Window(int width, int height, int seed)
        : _image(width, height, QImage::Format_RGB32)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                _image.setPixel(x, y, ToPixel(PatternColour(x, y, seed, false)));
    }
    Colour At(int x, int y) const { return FromPixel(_image.pixel(x, y)); }
};

// Draws through the context, so it has to be called before an origin or a clip is set, or the
// pattern would be moved or cut. The kind of the bitmap chooses the colours, which keeps a
// monochrome surface to black and white.
void Fill(Surface &s, int seed)
{
    for (int y = 0; y < s._bitmap.Height(); ++y)
        for (int x = 0; x < s._bitmap.Width(); ++x)
            s._dc.SetPixel(x, y, PatternColour(x, y, seed, s._bitmap.IsMonochrome()));
}

// One pixel by the rule: the source converted between kinds, then combined.
Colour ByTheRule(std::uint32_t rop, Colour source, bool source_mono, bool target_mono,
                 Colour target)
{
    // The conversion has to come before the operation, since it is the converted colour that is
    // combined. It uses the constants above, so the rule holds only for a target with TextColour
    // and BkColour set and a source whose background is Magenta; the tests set these on the
    // contexts.
    if (source_mono && !target_mono) source = source == WhiteColour ? BkColour : TextColour;
    if (!source_mono && target_mono) source = source == Magenta ? WhiteColour : BlackColour;
    switch (rop) {
    case SRCAND:
        // A Colour packs its channels side by side, so one AND or OR of the whole number works on
        // the three at once without carrying from one to the next.
        return source & target;
    case SRCPAINT:
        return source | target;
    default:
        return source;
    }
}

// A null _clip means no clip at all. The region is not owned, so it has to outlive the set-ups
// that point to it.
struct BlitSetUp
{
    QPoint _origin;
    const XCRegion *_clip;
};

TEST(Dc, CopiesMatchTheRuleOfTheirOperationOnEverySurface)
{
    EnsureQtApp();
    constexpr int TargetWidth = 16;
    constexpr int TargetHeight = 12;
    XCRegion clip;
    // Columns 0 to 8 on all rows joined with rows 4 to 7 on all columns. The union is no
    // rectangle, so a copy held to its bounding box would draw in the corners at the right.
    clip.Combine(XCRegion::Rect({0, 0, 9, 12}), XCRegion::Rect({0, 4, 16, 8}), RGN_OR);
    const BlitSetUp setups[] = {{QPoint(0, 0), nullptr}, {QPoint(2, -1), &clip}};
    enum class Target { Colour, Monochrome, Window };
    for (const std::uint32_t rop : {SRCCOPY, SRCAND, SRCPAINT}) {
        for (const bool source_mono : {false, true}) {
            for (const Target kind : {Target::Colour, Target::Monochrome, Target::Window}) {
                for (const BlitSetUp &setup : setups) {
                    const bool target_mono = kind == Target::Monochrome;
                    SCOPED_TRACE(testing::Message()
                                 << "rop " << std::hex << rop << std::dec << " source mono "
                                 << source_mono << " target " << static_cast<int>(kind)
                                 << " clipped " << (setup._clip != nullptr));
                    Surface source(12, 9, source_mono);
                    Fill(source, 1);
                    source._dc.SetBkColor(Magenta);
                    Surface memory(TargetWidth, TargetHeight, target_mono);
                    Fill(memory, 2);
                    // Both targets are made on each round and one is drawn on. They share a seed,
                    // so a colour surface and a window begin with the same pixels.
                    Window window(TargetWidth, TargetHeight, 2);
                    // The old pixels are kept because AND and OR depend on them and because a
                    // pixel outside the copy must still hold its own. They cannot be read later,
                    // when the copy has overwritten them.
                    std::vector<Colour> before;
                    for (int y = 0; y < TargetHeight; ++y)
                        for (int x = 0; x < TargetWidth; ++x)
                            before.push_back(kind == Target::Window ? window.At(x, y)
                                                                    : memory.At(x, y));
                    {
                        // Opened in a block of its own so that the painter has ended when the
                        // window's image is read. For the other two kinds of target it is opened
                        // as well and draws nothing.
                        QPainter painter(&window._image);
                        XCDC window_dc(&painter, window._image.size());
                        XCDC &dc = kind == Target::Window ? window_dc : memory._dc;
                        dc.SetTextColor(TextColour);
                        dc.SetBkColor(BkColour);
                        dc.SetViewportOrg(setup._origin.x(), setup._origin.y());
                        dc.SelectClipRgn(setup._clip);
                        // Partly outside the target on the left, the source above its top.
                        ASSERT_TRUE(dc.BitBlt(-3, 2, 13, 8, &source._dc, 3, -1, rop));
                        // memory.At reads through the context, so the origin goes back to zero and
                        // the comparison below works in device pixels.
                        dc.SetViewportOrg(0, 0);
                    }
                    // The target rectangle moves with the origin, while the clip is tested below
                    // with unmoved device coordinates, as the context treats it.
                    const QRect to(QPoint(-3, 2) + setup._origin, QSize(13, 8));
                    for (int y = 0; y < TargetHeight; ++y) {
                        for (int x = 0; x < TargetWidth; ++x) {
                            // Leads a target pixel back to its source. With no origin, (0, 2)
                            // gives (0 + 3 + 3, 2 - 2 - 1) = (6, -1), above the bitmap, so it
                            // keeps its old colour; (0, 3) gives (6, 0) and is drawn. From column
                            // 6 on the source column is 12 or more, past its right edge.
                            const QPoint from = QPoint(x, y) - to.topLeft() + QPoint(3, -1);
                            const bool drawn =
                                to.contains(x, y) &&
                                (setup._clip == nullptr || setup._clip->Contains(x, y)) &&
                                QRect(0, 0, 12, 9).contains(from);
                            const Colour old = before[static_cast<size_t>(y * TargetWidth + x)];
                            const Colour expected =
                                drawn ? ByTheRule(rop, source.At(from.x(), from.y()), source_mono,
                                                  target_mono, old)
                                      : old;
                            const Colour got =
                                kind == Target::Window ? window.At(x, y) : memory.At(x, y);
                            ASSERT_EQ(got, expected) << "at " << x << ", " << y;
                        }
                    }
                }
            }
        }
    }
}

// A mask's colours are kept with it between copies: each copy still follows the mask's pixels
// and the target's text and background colours of that moment, straight or stretched from an
// inner part by the nearest pixels.
TEST(Dc, AMaskCopiedAgainFollowsItsChangesAndTheColoursOfTheMoment)
{
    EnsureQtApp();
    Surface mask(6, 4, true, WhiteColour);
    mask._dc.SetPixel(1, 1, BlackColour);
    // _change runs just before the copies of its step. The steps share one mask, so their changes
    // add up and their order matters.
    struct Step
    {
        const char *_name;
        std::function<void()> _change;
        Colour _text;
        Colour _bk;
    };
    // The second step alters the colours and no pixel, so something kept for the first one must
    // not be used again unseen. Later steps alter pixels by SetPixel, by a fill and by writing to
    // the image directly, past the context. The grey pixel shows that in a mask anything but pure
    // white counts as black.
    const Step steps[] = {
        {"black on white", [] {}, BlackColour, WhiteColour},
        {"colours changed", [] {}, TextColour, BkColour},
        {"pixel set", [&] { mask._dc.SetPixel(2, 1, BlackColour); }, TextColour, BkColour},
        {"painted",
         [&] {
             mask._dc.FillSolidRect({4, 0, 6, 4}, BlackColour);
         },
         BlackColour, WhiteColour},
        {"written outside", [&] { mask._bitmap.Image().setPixel(1, 1, 0xFFFFFFFFu); }, BlackColour,
         WhiteColour},
        {"grey written outside", [&] { mask._bitmap.Image().setPixel(0, 3, 0xFF808080u); },
         BlackColour, WhiteColour},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step._name);
        step._change();
        // New targets for each step, filled with a colour that no step uses, so a pixel that was
        // not copied cannot pass for one left from the step before.
        Surface straight(6, 4, false, Rgb(9, 9, 9));
        Surface stretched(12, 8, false, Rgb(9, 9, 9));
        for (Surface *target : {&straight, &stretched}) {
            target->_dc.SetTextColor(step._text);
            target->_dc.SetBkColor(step._bk);
            target->_dc.SetStretchBltMode(COLORONCOLOR);
        }
        ASSERT_TRUE(straight._dc.BitBlt(0, 0, 6, 4, &mask._dc, 0, 0, SRCCOPY));
        ASSERT_TRUE(stretched._dc.StretchBlt(0, 0, 12, 8, &mask._dc, 1, 1, 5, 3, SRCCOPY));
        // as_const picks the const accessor, which keeps this read apart from the writing access
        // that the last two steps use to change the mask.
        const QImage &pixels = std::as_const(mask._bitmap).Image();
        auto expected = [&](int x, int y) {
            // The top byte is masked off, because it holds the opacity and has no say in whether
            // the pixel is white.
            return (pixels.pixel(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu ? step._bk : step._text;
        };
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(straight.At(x, y), expected(x, y)) << x << ", " << y;
        // The part starts at (1, 1) and is 5 by 3, stretched to 12 by 8. The source is taken at
        // the middle of a target pixel, (x + 1/2) * 5 / 12, written in whole numbers as (2x + 1) *
        // 5 / 24. Column 0 gives 0 and reads source column 1; column 11 gives 115 / 24 = 4 and
        // reads column 5, the last.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(stretched.At(x, y),
                          expected(1 + (2 * x + 1) * 5 / 24, 1 + (2 * y + 1) * 3 / 16))
                    << x << ", " << y;
    }
}

// A stretch by the nearest pixels into a memory surface puts what the same stretch through a
// window's painter puts: growing and shrinking, from colours and from a mask, by each operation,
// partly outside, with an origin and a clip of one rectangle or of two.
TEST(Dc, NearestStretchesIntoMemoryMatchThePaintersOnAWindow)
{
    EnsureQtApp();
    constexpr int Width = 16;
    constexpr int Height = 12;
    XCRegion one = XCRegion::Rect({2, 1, 13, 10});
    XCRegion two;
    two.Combine(XCRegion::Rect({0, 0, 9, 12}), XCRegion::Rect({0, 4, 16, 8}), RGN_OR);
    struct Shape
    {
        XCRect _to;
        QRect _from;
    };
    // The first shape enlarges 5 by 4 to 16 by 10 and starts left of the surface. The second
    // shrinks 12 by 9 to 6 by 6 and starts above it. The third takes three of its ten source
    // columns from left of the bitmap, where there is nothing to read.
    const Shape shapes[] = {{{-2, 1, 14, 11}, QRect(1, 2, 5, 4)},
                            {{3, -1, 9, 5}, QRect(0, 0, 12, 9)},
                            {{1, 2, 15, 5}, QRect(-3, 4, 10, 3)}};
    for (const std::uint32_t rop : {SRCCOPY, SRCAND, SRCPAINT})
        for (const bool mask : {false, true})
            for (const XCRegion *clip : std::array<const XCRegion *, 3>{nullptr, &one, &two})
                for (const Shape &shape : shapes) {
                    SCOPED_TRACE(testing::Message()
                                 << "rop " << std::hex << rop << std::dec << " mask " << mask
                                 << " clip "
                                 << (clip == nullptr ? 0
                                     : clip == &one  ? 1
                                                     : 2)
                                 << " to " << shape._to._left << "," << shape._to._top);
                    Surface source(12, 9, mask);
                    Fill(source, 3);
                    Surface memory(Width, Height);
                    Fill(memory, 4);
                    Window window(Width, Height, 4);
                    {
                        QPainter painter(&window._image);
                        XCDC window_dc(&painter, window._image.size());
                        // Both contexts get the same calls in the same order, so a difference can
                        // only come from the way each puts its pixels.
                        for (XCDC *dc : {&memory._dc, &window_dc}) {
                            dc->SetTextColor(TextColour);
                            dc->SetBkColor(BkColour);
                            dc->SetStretchBltMode(COLORONCOLOR);
                            dc->SetViewportOrg(1, -1);
                            dc->SelectClipRgn(clip);
                            const QRect &f = shape._from;
                            ASSERT_TRUE(dc->StretchBlt(shape._to._left, shape._to._top,
                                                       shape._to.Width(), shape._to.Height(),
                                                       &source._dc, f.x(), f.y(), f.width(),
                                                       f.height(), rop));
                            // The memory surface is read through its context below and needs its
                            // origin back at zero; the window is read from its image.
                            dc->SetViewportOrg(0, 0);
                        }
                    }
                    // What is asked here is that the two routes agree, not what the pixels should
                    // be. If both were wrong in the same way this would not tell.
                    for (int y = 0; y < Height; ++y)
                        for (int x = 0; x < Width; ++x)
                            ASSERT_EQ(memory.At(x, y), window.At(x, y)) << x << ", " << y;
                }
}

TEST(Dc, PatternFillsKeepToTheClipOnAWindowToo)
{
    EnsureQtApp();
    Window window(6, 1, 0);
    const Colour before = window.At(0, 0);
    {
        QPainter painter(&window._image);
        XCDC dc(&painter, window._image.size());
        // The clip covers columns 1 to 4, and the three fills together cover 0 to 5. The first
        // therefore sticks out on the left and the last on the right, and the two end pixels must
        // keep their pattern.
        const XCRegion clip = XCRegion::Rect({1, 0, 5, 1});
        dc.SelectClipRgn(&clip);
        dc.SelectObject(XCBrush::Solid(Rgb(7, 77, 177)));
        ASSERT_TRUE(dc.PatBlt(0, 0, 3, 1, PATCOPY));
        // BLACKNESS and WHITENESS ignore the selected brush, which is still the blue one from the
        // line before.
        ASSERT_TRUE(dc.PatBlt(3, 0, 1, 1, BLACKNESS));
        ASSERT_TRUE(dc.PatBlt(4, 0, 2, 1, WHITENESS));
    }
    EXPECT_EQ(window.At(0, 0), before);
    EXPECT_EQ(window.At(1, 0), Rgb(7, 77, 177));
    EXPECT_EQ(window.At(2, 0), Rgb(7, 77, 177));
    EXPECT_EQ(window.At(3, 0), BlackColour);
    EXPECT_EQ(window.At(4, 0), WhiteColour);
    EXPECT_NE(window.At(5, 0), WhiteColour); // outside the clip: the pattern's own colour
}

TEST(Dc, OverlappingPaintWithinOneSurfaceReadsTheSourceAsItWas)
{
    EnsureQtApp();
    Surface s(8, 1);
    // Each pixel holds one bit of its own, so the result tells which pixels were joined to make
    // it.
    for (int x = 0; x < 8; ++x)
        s._dc.SetPixel(x, 0, Rgb(1 << (x % 8), 0, 0));
    // Pixel 3 has to end as 8 | 4 = 12. Joined in place from left to right, it would meet a
    // neighbour already painted and collect the bits of all before it: 8 | 7 = 15.
    ASSERT_TRUE(s._dc.BitBlt(1, 0, 7, 1, &s._dc, 0, 0, SRCPAINT));
    for (int x = 1; x < 8; ++x)
        EXPECT_EQ(s.At(x, 0), Rgb((1 << x) | (1 << (x - 1)), 0, 0)) << x;
}

// Thin lines: the first pixel drawn, the last left as it was, one pixel per step along the
// longer axis, each within half a pixel of the true line; whichever way a line runs.
void ExpectThinLine(const std::function<Colour(int, int)> &at, QPoint from, QPoint to,
                    Colour end_before)
{
    const QPoint d = to - from;
    // The axis with the larger distance gets one pixel per step; at 45 degrees both are equal and
    // x is taken.
    const bool along_x = std::abs(d.x()) >= std::abs(d.y());
    const int steps = std::max(std::abs(d.x()), std::abs(d.y()));
    EXPECT_EQ(at(from.x(), from.y()), BlackColour);
    EXPECT_EQ(at(to.x(), to.y()), end_before);
    for (int t = 0; t < steps; ++t) {
        // The distance along the longer axis equals steps up to its sign, so the quotient is 1 or
        // -1 and major walks from the start towards the end. A line of no length would divide by
        // zero, so callers leave such lines out.
        const int major = (along_x ? from.x() : from.y()) + (along_x ? d.x() : d.y()) / steps * t;
        // Worked out in floating point so that halves are kept. From (20, 20) to (30, 23), step 5
        // gives 21.5, and both 21 and 22 are within the half pixel allowed, so the test does not
        // prescribe how a tie is rounded.
        const double ideal = (along_x ? from.y() : from.x()) +
                             static_cast<double>(along_x ? d.y() : d.x()) * t / steps;
        int found = 0;
        // Looks across the whole surface, which has to be 40 pixels in both directions, so a stray
        // black pixel far from the line is counted too and breaks the check for exactly one.
        for (int minor = 0; minor < 40; ++minor) {
            const Colour c = along_x ? at(major, minor) : at(minor, major);
            if (c != BlackColour) continue;
            ++found;
            EXPECT_LE(std::abs(minor - ideal), 0.5) << "step " << t;
        }
        EXPECT_EQ(found, 1) << "step " << t;
    }
}

TEST(Dc, ThinLinesDrawTheirStartAndLeaveTheirEndInEveryDirection)
{
    EnsureQtApp();
    std::vector<std::pair<QPoint, QPoint>> lines = {
        {{20, 20}, {30, 23}}, {{30, 23}, {20, 20}}, {{20, 20}, {20, 31}}, {{20, 31}, {20, 20}},
        {{10, 30}, {15, 25}}, {{15, 25}, {10, 30}}, {{5, 5}, {34, 6}},    {{34, 6}, {5, 5}},
        {{20, 20}, {21, 21}}, {{21, 21}, {20, 20}}, {{3, 36}, {36, 3}},   {{36, 3}, {3, 36}},
    };
    // A fixed seed, so that a line that fails is drawn again on the next run. The coordinates stay
    // between 2 and 37, inside the 40 by 40 surface.
    std::mt19937 random(25);
    std::uniform_int_distribution<int> coordinate(2, 37);
    for (int i = 0; i < 300; ++i) {
        const QPoint from(coordinate(random), coordinate(random));
        lines.emplace_back(from, QPoint(coordinate(random), coordinate(random)));
    }
    for (const auto &[from, to] : lines) {
        if (from == to) continue;
        SCOPED_TRACE(testing::Message()
                     << from.x() << "," << from.y() << " to " << to.x() << "," << to.y());
        constexpr Colour Marked = Rgb(250, 0, 0);
        Surface memory(40, 40);
        // The end pixel gets a colour neither the pen nor the ground has. That tells a line which
        // leaves it alone from one that draws it.
        memory._dc.SetPixel(to.x(), to.y(), Marked);
        memory._dc.MoveTo(from.x(), from.y());
        ASSERT_TRUE(memory._dc.LineTo(to.x(), to.y()));
        ExpectThinLine([&](int x, int y) { return memory.At(x, y); }, from, to, Marked);

        QImage window(40, 40, QImage::Format_RGB32);
        window.fill(Qt::white);
        window.setPixel(to, ToPixel(Marked));
        {
            QPainter painter(&window);
            XCDC dc(&painter, window.size());
            // The origin adds one column and the line's points are given one column less, so the
            // same device pixels are expected as on the memory surface and one check serves both.
            dc.SetViewportOrg(1, 0);
            dc.MoveTo(from.x() - 1, from.y());
            ASSERT_TRUE(dc.LineTo(to.x() - 1, to.y()));
        }
        ExpectThinLine([&](int x, int y) { return FromPixel(window.pixel(x, y)); }, from, to,
                       Marked);
    }
}

TEST(Dc, ClosedPolylineLeavesNoGapAtItsCorners)
{
    EnsureQtApp();
    const std::array<QPoint, 7> hex = {QPoint(10, 2),  QPoint(30, 2),  QPoint(38, 17),
                                       QPoint(30, 33), QPoint(10, 33), QPoint(2, 17),
                                       QPoint(10, 2)};
    Surface s(40, 40);
    ASSERT_TRUE(s._dc.Polyline(hex.data(), static_cast<int>(hex.size())));
    // Each side leaves out its end, and the next side draws that point as its start. The last side
    // ends on the first point, which the first side has drawn, so closing the shape needs the
    // first corner repeated in the list.
    for (const QPoint &corner : hex)
        EXPECT_EQ(s.At(corner.x(), corner.y()), BlackColour) << corner.x() << "," << corner.y();
    // Device columns 0 to 19. The corner at column 10 is kept and the two at column 30 are cut
    // away, though the sides leading to them cross the clip's edge.
    const XCRegion clip = XCRegion::Rect({0, 0, 20, 40});
    Surface clipped(40, 40);
    clipped._dc.SelectClipRgn(&clip);
    ASSERT_TRUE(clipped._dc.Polyline(hex.data(), static_cast<int>(hex.size())));
    EXPECT_EQ(clipped.At(10, 2), BlackColour);
    EXPECT_EQ(clipped.At(30, 2), WhiteColour);
    EXPECT_EQ(clipped.At(30, 33), WhiteColour);
}

// A surface with a pattern under what is drawn, so a pixel put back or left out shows, clipped to
// the union of clip (when any) and drawn with its origin moved to origin.
std::unique_ptr<Surface> PatternedSurface(int width, int height, const std::vector<QRect> &clip,
                                          QPoint origin)
{
    auto s = std::make_unique<Surface>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + y) % 3 == 0) s->_dc.SetPixel(x, y, Rgb(0, 0, 200));
    // Clip and origin come after the pattern: set earlier, they would cut and move the pattern
    // itself, and the tests expect it on the whole surface.
    if (!clip.empty()) {
        XCRegion region = XCRegion::Rect(XCRect::FromQRect(clip[0]));
        for (std::size_t i = 1; i < clip.size(); ++i)
            region.Combine(region, XCRegion::Rect(XCRect::FromQRect(clip[i])), RGN_OR);
        // region ends with this function while the surface goes on being drawn with the clip, so
        // SelectClipRgn must not merely keep the pointer.
        s->_dc.SelectClipRgn(&region);
    }
    s->_dc.SetViewportOrg(origin.x(), origin.y());
    return s;
}

// Solid lines and polylines into memory surfaces are written from pixels worked out once per
// step or shape: they must be the painter's pixels wherever they lie, with an origin, and where
// the surface's edge or a clip cuts them the pixels of the whole line within (the painter steps a
// cut line again from the cut, which can move its pixels beside it: a part of a picture redrawn
// would differ from the whole).
TEST(Dc, LineStampsPutThePaintersPixels)
{
    EnsureQtApp();
    // Where a path starts and how the surface is set up for it. _from is a logical point, to which
    // _origin is added; the rectangles of _clip are device pixels, and an empty list means no
    // clip.
    struct Place
    {
        const char *_name;
        QPoint _from;
        QPoint _origin;
        std::vector<QRect> _clip;
        int _width = 60; // of the surface: a stamp's pixels lie a row apart on each
    };
    const std::vector<Place> places = {
        {"inside", {30, 30}, {0, 0}, {}},
        {"inside a wider surface", {30, 30}, {0, 0}, {}, 97},
        {"across the top-left edge", {1, 0}, {0, 0}, {}},
        {"across the bottom-right edge", {58, 59}, {0, 0}, {}},
        {"with an origin", {12, 40}, {7, -5}, {}},
        {"clipped to a rectangle", {30, 30}, {0, 0}, {QRect(26, 27, 9, 7)}},
        {"clipped to two rectangles",
         {30, 30},
         {0, 0},
         {QRect(20, 20, 8, 30), QRect(33, 20, 8, 30)}},
    };
    std::vector<QPoint> steps;
    // All 27 * 27 = 729 short steps, the step of nothing among them, so each slope and direction
    // of a short line comes up.
    for (int dy = -13; dy <= 13; ++dy)
        for (int dx = -13; dx <= 13; ++dx)
            steps.emplace_back(dx, dy);
    std::mt19937 random(32);
    std::uniform_int_distribution<int> far(-60, 60);
    // Sixty longer steps, up to 60 either way, which run off the surface from several of the
    // places.
    for (int i = 0; i < 60; ++i)
        steps.emplace_back(far(random), far(random));
    // Polylines as steps from their first point: a hex's open outline, a closed one, one with a
    // step of nothing, a zigzag whose lines cross, and random ones.
    std::vector<std::vector<QPoint>> polylines = {
        {{4, -8}, {8, 0}, {4, 8}},
        {{4, -8}, {8, 0}, {4, 8}, {-4, 8}, {-8, 0}, {-4, -8}},
        {{5, 0}, {0, 0}, {0, 5}},
        {{10, 3}, {-10, 3}, {10, 3}, {-3, -12}},
    };
    for (int i = 0; i < 12; ++i) {
        std::vector<QPoint> polyline;
        // One to eight steps, each within 15 pixels either way after the division. Where i % 8 is
        // 0 there is a single step, and draw treats it as a line.
        for (int j = 0; j < 1 + i % 8; ++j)
            polyline.emplace_back(far(random) / 4, far(random) / 4);
        polylines.push_back(polyline);
    }
    const auto draw = [](const Place &place, const std::vector<QPoint> &path, int width) {
        auto s = PatternedSurface(place._width, 60, place._clip, place._origin);
        const XCPen pen{PS_SOLID, width, Rgb(250, 10, 10)};
        s->_dc.SelectObject(pen);
        // Twice, the second time from a stamp already made. One step is a line, more a polyline.
        std::vector<QPoint> points = {place._from};
        for (const QPoint &step : path)
            points.push_back(points.back() + step);
        for (int i = 0; i < 2; ++i) {
            if (path.size() == 1) {
                s->_dc.MoveTo(place._from.x(), place._from.y());
                EXPECT_TRUE(s->_dc.LineTo(points[1].x(), points[1].y()));
            } else {
                EXPECT_TRUE(s->_dc.Polyline(points.data(), static_cast<int>(points.size())));
            }
        }
        return s->_bitmap.Image().copy();
    };
    // The painter's pixels of the whole path, unclipped, on a white surface just large enough to
    // hold it whole: the box it lies in (device pixels) and the picture.
    const auto whole = [](const Place &place, const std::vector<QPoint> &path, int width) {
        QPoint at = place._from + place._origin;
        QRect box(at, QSize(1, 1));
        for (const QPoint &step : path) {
            at += step;
            box |= QRect(at, QSize(1, 1));
        }
        // A wide pen puts pixels beside the points it joins. The margin, 4 for a pen of width 2,
        // keeps the whole line away from the edge of its surface, where it would be cut.
        const int pad = width + 2;
        box.adjust(-pad, -pad, pad, pad);
        Surface s(box.width(), box.height());
        // Moves the path so that device pixel p lands at p less the corner of the box. With a
        // start at 30, width 1 and a step to the right, the box begins at 27 and the line at
        // column 3 of this surface.
        s._dc.SetViewportOrg(place._origin.x() - box.left(), place._origin.y() - box.top());
        s._dc.SelectObject(XCPen{PS_SOLID, width, Rgb(250, 10, 10)});
        // Sends the drawing through the painter, which makes this the reference. It must be
        // switched on again below, or draw would no longer use stamps and the test would compare
        // the painter with itself.
        XCDC::UseLineStamps(false);
        std::vector<QPoint> points = {place._from};
        for (const QPoint &step : path)
            points.push_back(points.back() + step);
        // Drawn side by side as single lines, also for a polyline, so the polyline's pixels are
        // held to those of its separate lines.
        for (std::size_t i = 1; i < points.size(); ++i) {
            s._dc.MoveTo(points[i - 1].x(), points[i - 1].y());
            EXPECT_TRUE(s._dc.LineTo(points[i].x(), points[i].y()));
        }
        XCDC::UseLineStamps(true);
        return std::pair(box, s._bitmap.Image().copy());
    };
    std::vector<std::vector<QPoint>> paths;
    for (const QPoint &step : steps)
        paths.push_back({step});
    paths.insert(paths.end(), polylines.begin(), polylines.end());
    constexpr QRgb White = 0xFFFFFFFFu;
    for (const Place &place : places) {
        // The pattern alone, without clip or origin: what a pixel must show where the line did not
        // reach.
        const QImage base = PatternedSurface(place._width, 60, {}, {})->_bitmap.Image().copy();
        for (int width : {1, 2, 3}) {
            for (const std::vector<QPoint> &path : paths) {
                testing::Message steps_text;
                for (const QPoint &step : path)
                    steps_text << " " << step.x() << "," << step.y();
                SCOPED_TRACE(testing::Message()
                             << place._name << ", width " << width << ", steps" << steps_text);
                const QImage drawn = draw(place, path, width);
                const auto [box, line] = whole(place, path, width);
                // Differences are counted and asserted once, which leaves a single message for a
                // path and saves an assertion for each pixel of some thousands of drawings.
                int differ = 0;
                for (int y = 0; y < drawn.height(); ++y)
                    for (int x = 0; x < drawn.width(); ++x) {
                        // Within the clip, the whole line's pixels over the pattern.
                        const bool kept =
                            place._clip.empty() ||
                            std::any_of(place._clip.begin(), place._clip.end(),
                                        [x, y](const QRect &r) { return r.contains(x, y); });
                        // The reference surface is white and the pen is not, so a pixel other than
                        // white belongs to the line. Outside the box there is no reference
                        // picture, and white stands for no line there.
                        const QRgb on_line = box.contains(x, y)
                                                 ? line.pixel(x - box.left(), y - box.top())
                                                 : White;
                        const QRgb expected =
                            kept && on_line != White ? on_line : base.pixel(x, y);
                        if (drawn.pixel(x, y) != expected) ++differ;
                    }
                ASSERT_EQ(differ, 0);
            }
        }
    }
}

// A batch of polylines (a grid's outlines: one shape at many places, now and then another) puts
// the pixels of its polylines drawn one by one by the painter, wherever each lies.
TEST(Dc, PolyPolylinePutsThePaintersPixelsOfEachPolyline)
{
    EnsureQtApp();
    // Steps from the first point: a hex's open outline, the same with a side more, a lone edge
    // of the same first step, and a line too long for a stamp.
    const std::vector<std::vector<QPoint>> shapes = {
        {{0, 0}, {4, -6}, {12, -6}, {16, 0}},
        {{0, 0}, {4, -6}, {12, -6}, {16, 0}, {12, 6}},
        {{0, 0}, {4, -6}},
        {{0, 0}, {700, 3}},
    };
    // One way of drawing the batch. The defaults stand for a thin solid pen with no clip and no
    // origin, so a case names just what differs.
    struct Case
    {
        const char *_name;
        int _width = 1;
        int _style = PS_SOLID;
        std::vector<QRect> _clip;
        QPoint _origin;
    };
    const std::vector<Case> cases = {
        {"thin"},
        {"two pixels wide", 2},
        {"dashed", 1, PS_DASH},
        {"clipped to a rectangle", 1, PS_SOLID, {QRect(13, 11, 40, 30)}},
        {"clipped to two rectangles", 1, PS_SOLID, {QRect(5, 5, 20, 50), QRect(35, 5, 20, 50)}},
        {"with an origin", 1, PS_SOLID, {}, {-7, 5}},
    };
    // Places across the whole surface and past its edges; most take the first shape.
    std::vector<QPoint> points;
    std::vector<int> counts;
    int place = 0;
    for (int y = -8; y < 72; y += 9)
        for (int x = -12; x < 70; x += 13, ++place) {
            // The conditions are tried in order, so the first that holds decides. Place 4 takes
            // shape 1, place 6 shape 2 and place 10 shape 3; place 34 meets both the second and
            // the third condition and takes shape 2. The changes of shape come at uneven
            // distances, between runs of shape 0.
            const std::size_t shape =
                place % 11 == 10 ? 3 : place % 7 == 6 ? 2 : place % 5 == 4 ? 1 : 0;
            for (const QPoint &step : shapes[shape])
                points.push_back(QPoint(x, y) + step);
            // The points of all polylines lie one after another in a single array, so the counts
            // are the only mark of where one ends. The two lists have to grow together.
            counts.push_back(static_cast<int>(shapes[shape].size()));
        }
    const auto draw = [&](const Case &c, bool batch) {
        auto s = PatternedSurface(64, 64, c._clip, c._origin);
        s->_dc.SelectObject(XCPen{c._style, c._width, Rgb(250, 10, 10)});
        if (batch) {
            EXPECT_TRUE(s->_dc.PolyPolyline(points.data(), counts.data(),
                                            static_cast<int>(counts.size())));
        } else {
            // The reference draws each polyline by a call of its own with stamps off. Like the
            // switch in the test above, it has to be turned on again before the batch is drawn.
            XCDC::UseLineStamps(false);
            const QPoint *from = points.data();
            for (int count : counts) {
                EXPECT_TRUE(s->_dc.Polyline(from, count));
                // Steps on to the first point of the next polyline, since the array itself has no
                // gaps or marks.
                from += count;
            }
            XCDC::UseLineStamps(true);
        }
        return s->_bitmap.Image().copy();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        const QImage painted = draw(c, false);
        const QImage batched = draw(c, true);
        // Compares the two whole surfaces with the pattern beneath, so pixels outside the clip
        // count as well.
        int differ = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                if (painted.pixel(x, y) != batched.pixel(x, y)) ++differ;
        EXPECT_EQ(differ, 0);
        // With the shapes' pixels forgotten (as a benchmark of a first drawing does), made anew.
        XCDC::ForgetKeptDrawing();
        EXPECT_EQ(draw(c, true), batched);
    }
    // A polyline of fewer than two points makes the batch wrong: nothing is drawn.
    Surface s(20, 20);
    const std::array<QPoint, 3> three = {QPoint(2, 2), QPoint(15, 2), QPoint(15, 15)};
    const std::array<int, 2> wrong = {2, 1};
    // The counts 2 and 1 use up the three points, so their sum is right and the single point is
    // the fault the call has to find.
    EXPECT_FALSE(s._dc.PolyPolyline(three.data(), wrong.data(), 2));
    // (5, 2) lies on the first polyline, which is complete in itself. It is white, so the counts
    // were looked at before any line was drawn.
    EXPECT_EQ(s.At(5, 2), WhiteColour);
}

TEST(Dc, PixelsHandedOutSeeEveryDrawAndCanBePaintedDirectly)
{
    EnsureQtApp();
    Surface s(4, 4);
    // The generation is a number that rises when the pixels may have changed. Whoever keeps
    // something made from the bitmap can compare it to learn whether that is out of date.
    const std::uint64_t before = s._bitmap.Generation();
    s._dc.FillSolidRect({0, 0, 2, 2}, Rgb(9, 8, 7));
    EXPECT_GT(s._bitmap.Generation(), before);
    const std::uint64_t drawn = s._bitmap.Generation();
    EXPECT_EQ(s.At(1, 1), Rgb(9, 8, 7));
    EXPECT_EQ(s._bitmap.Generation(), drawn); // reading changes nothing
    {
        // A painter opened on the bitmap's own image, past the context. The block ends it before
        // the context draws or reads again, and isActive shows that no other painter was left
        // holding the image.
        QPainter outside(&s._bitmap.Image());
        ASSERT_TRUE(outside.isActive());
        outside.fillRect(2, 2, 2, 2, QColor(1, 2, 3));
    }
    // The context took no part in this drawing, so handing out the image for writing has to raise
    // the number by itself.
    EXPECT_GT(s._bitmap.Generation(), drawn);
    EXPECT_EQ(s.At(3, 3), Rgb(1, 2, 3));
    s._dc.FillSolidRect({3, 0, 4, 1}, Rgb(4, 5, 6));
    EXPECT_EQ(s.At(3, 0), Rgb(4, 5, 6));
    EXPECT_EQ(s.At(0, 0), Rgb(9, 8, 7));
    // A bitmap made anew under the painter is drawn on as the new one.
    ASSERT_TRUE(s._bitmap.Create(3, 3, false));
    // The bitmap was created again while still selected, and it is not selected anew. The context
    // has to notice and draw on the new 3 by 3 pixels, not on the old ones.
    s._dc.FillSolidRect({0, 0, 3, 3}, Rgb(5, 5, 5));
    EXPECT_EQ(s.At(2, 2), Rgb(5, 5, 5));
}

TEST(Dc, WindowPainterComesBackAsItWasGiven)
{
    EnsureQtApp();
    Surface source(2, 2, false, Rgb(9, 9, 9));
    QImage window(6, 6, QImage::Format_RGB32);
    window.fill(Qt::white);
    QPainter painter(&window);
    // Offset, clip and composition mode are all set to something unusual. A context that took them
    // over would draw in the wrong place or with the wrong colours, and one that did not put them
    // back would fail the checks after the block.
    painter.translate(2, 1);
    painter.setClipRect(0, 0, 3, 3);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    {
        XCDC dc(&painter, window.size());
        // Column 0 alone, so the second column of the picture below is cut off and pixel (1, 0)
        // stays white.
        const XCRegion clip = XCRegion::Rect({0, 0, 1, 6});
        dc.SelectClipRgn(&clip);
        // The window is white, with every bit set, so the AND leaves the source's colour as it is.
        ASSERT_TRUE(dc.BitBlt(0, 0, 2, 2, &source._dc, 0, 0, SRCAND));
        dc.MoveTo(0, 5);
        // Runs upwards from row 5 to row 2, whose pixel is the end and is left out. Row 5 lies
        // outside the painter's own clip, so its black pixel shows that clip was set aside.
        ASSERT_TRUE(dc.LineTo(0, 2));
    }
    // Asked while the painter is still open, since end gives up its state. The clip's rectangle is
    // in the painter's own coordinates and so is not moved by the offset of (2, 1).
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(2, 1));
    EXPECT_EQ(painter.clipBoundingRect(), QRectF(0, 0, 3, 3));
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_Multiply);
    painter.end();
    // The context drew in device pixels and its own clip, not the painter's.
    EXPECT_EQ(FromPixel(window.pixel(0, 0)), Rgb(9, 9, 9));
    EXPECT_EQ(FromPixel(window.pixel(1, 0)), WhiteColour);
    EXPECT_EQ(FromPixel(window.pixel(0, 5)), BlackColour);
    EXPECT_EQ(FromPixel(window.pixel(0, 2)), WhiteColour);
}

// Lines and pictures are left out when they miss the clip: near its edge they must still put
// every pixel the unclipped drawing puts inside it, and nothing outside.
TEST(Dc, DrawingNearTheClipPutsTheUnclippedPixelsInsideIt)
{
    EnsureQtApp();
    // Columns and rows 20 to 39 are kept; 19 and 40 are the nearest outside.
    const QRect kept(20, 20, 20, 20);
    const auto pattern = [](Surface &s) {
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if ((x + y) % 3 == 0) s._dc.SetPixel(x, y, Rgb(0, 0, 200));
    };
    // The unclipped picture inside the kept part, the pattern outside it.
    const auto compare = [&kept](const QImage &clipped, const QImage &whole, const QImage &base) {
        int differ = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                // Two references are needed: inside the kept part the unclipped drawing, outside
                // it the bare pattern. Comparing with the first alone would miss drawing that
                // spills over the clip.
                const QRgb expected = kept.contains(x, y) ? whole.pixel(x, y) : base.pixel(x, y);
                if (clipped.pixel(x, y) != expected) ++differ;
            }
        return differ;
    };
    const XCRegion clip = XCRegion::Rect(XCRect::FromQRect(kept));
    Surface base_surface(60, 60);
    pattern(base_surface);
    const QImage base = base_surface._bitmap.Image().copy();

    struct LineCase
    {
        const char *_name;
        int _style;
        int _width;
    };
    const std::vector<LineCase> pens = {
        {"thin", PS_SOLID, 1}, {"two wide", PS_SOLID, 2}, {"six wide", PS_SOLID, 6},
        {"dotted", PS_DOT, 1}, {"dashed", PS_DASH, 1},
    };
    // Lines that run beside each side of the kept part at growing distances, and lines that
    // cross it, with and without an origin.
    struct Segment
    {
        QPoint _from;
        QPoint _to;
    };
    std::vector<Segment> segments;
    // At d = 0 the lines run on row 19 or 40, or column 19 or 40, right beside the kept part, and
    // they move away as d grows. A thin pen puts nothing inside from there, while a six-wide one
    // still reaches in from the nearest distances, so a line may not be left out by its points
    // alone.
    for (int d = 0; d <= 6; ++d) {
        segments.push_back({{10, 20 - 1 - d}, {50, 20 - 1 - d}});
        segments.push_back({{10, 40 + d}, {50, 40 + d}});
        segments.push_back({{20 - 1 - d, 5}, {20 - 1 - d, 55}});
        segments.push_back({{40 + d, 5}, {40 + d, 55}});
        segments.push_back({{5, 18 - d}, {45 - d, 2}});
    }
    for (const LineCase &pen_case : pens) {
        for (const Segment &segment : segments) {
            // The second origin moves everything by (3, -2). A line on column 19 then runs on 22
            // and one on row 40 on 38, both inside the kept part, so a test for missing the clip
            // has to use the moved points.
            for (const QPoint origin : {QPoint(0, 0), QPoint(3, -2)}) {
                SCOPED_TRACE(testing::Message()
                             << pen_case._name << " from " << segment._from.x() << ","
                             << segment._from.y() << " to " << segment._to.x() << ","
                             << segment._to.y() << ", origin " << origin.x() << "," << origin.y());
                const auto draw = [&](bool clipped) {
                    auto s = std::make_unique<Surface>(60, 60);
                    pattern(*s);
                    // Clipped after the pattern is down, so both surfaces carry it whole and
                    // differ by the clip alone.
                    if (clipped) s->_dc.SelectClipRgn(&clip);
                    s->_dc.SetViewportOrg(origin.x(), origin.y());
                    const XCPen pen{pen_case._style, pen_case._width, Rgb(250, 10, 10)};
                    s->_dc.SelectObject(pen);
                    s->_dc.MoveTo(segment._from.x(), segment._from.y());
                    EXPECT_TRUE(s->_dc.LineTo(segment._to.x(), segment._to.y()));
                    return s->_bitmap.Image().copy();
                };
                ASSERT_EQ(compare(draw(true), draw(false), base), 0);
            }
        }
    }

    // A picture with holes, partly inside, beside, and wholly outside the kept part.
    QImage picture(14, 11, QImage::Format_ARGB32_Premultiplied);
    // Pixels whose x * y leaves 1 when divided by 4, such as (1, 1) and (3, 3), are wholly
    // transparent. There the pattern beneath must show through, inside the kept part as well.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x * y) % 4 == 1 ? 0u : qRgb(10 * x, 20 * y, 90));
    // The piece drawn is 12 by 9. At (12, 14) it covers columns 12 to 23 and overlaps a corner of
    // the kept part; at (25, 40) it begins on the first row below it; at (6, 25) it ends at column
    // 17, short of it; at (26, 26) it lies wholly inside.
    for (const QPoint at : {QPoint(12, 14), QPoint(33, 35), QPoint(20 - 14, 25), QPoint(41, 25),
                            QPoint(25, 40), QPoint(25, 20 - 11), QPoint(26, 26)}) {
        SCOPED_TRACE(testing::Message() << "picture at " << at.x() << "," << at.y());
        const auto draw = [&](bool clipped) {
            auto s = std::make_unique<Surface>(60, 60);
            pattern(*s);
            if (clipped) s->_dc.SelectClipRgn(&clip);
            // The last two numbers are where the piece starts in the picture. From (1, 2), 12
            // columns and 9 rows end at column 13 and row 11, within its 14 by 11 pixels.
            EXPECT_TRUE(s->_dc.DrawMasked(at.x(), at.y(), 12, 9, picture, 1, 2));
            return s->_bitmap.Image().copy();
        };
        ASSERT_EQ(compare(draw(true), draw(false), base), 0);
    }
}

// A masked picture drawn from its opaque runs (the map's cells) puts what the painter's blending
// puts: whole or in part, cut by the surface's edge or a clip, moved by an origin.
TEST(Dc, MaskedPicturesFromTheirOpaqueRunsPutThePaintersPixels)
{
    EnsureQtApp();
    // Opaque runs of every length a row copy tells apart: rows 0 to 7 runs of 1 to 8 pixels,
    // then runs of 39, 19, 16 and 11 to 16 pixels.
    QImage picture(40, 12, QImage::Format_ARGB32_Premultiplied);
    // In rows 0 to 7 the holes lie y + 2 apart, which leaves runs of y + 1: in row 3 columns 0, 5
    // and 10 are holes with four opaque pixels between them. Rows 8 to 11 name their holes one by
    // one; in row 10 the holes at 3 and 20 leave runs of 3, 16 and 19.
    const auto transparent = [](int x, int y) {
        switch (y) {
        case 8:
            return x == 0;
        case 9:
            return x == 20;
        case 10:
            return x == 3 || x == 20;
        case 11:
            return x == 11 || x == 28;
        default:
            return x % (y + 2) == 0;
        }
    };
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, transparent(x, y) ? 0u : qRgb(6 * x, 20 * y, 90));
    // Worked out after the last pixel is set, since the runs describe where this picture is
    // opaque. Fits asks whether they belong to a picture like the one given.
    const XCOpaqueRuns runs = XCOpaqueRuns::Of(picture);
    ASSERT_TRUE(runs.Fits(picture));
    struct Case
    {
        const char *_name;
        QPoint _at;
        QRect _source; // of the picture
        QPoint _origin;
        QRect _clip; // none when empty
        // Taken out of the clip, which leaves it several rectangles (a hex less the higher
        // ones in front of it); none when empty.
        QPolygon _cut = {};
    };
    // The triangle stands across the picture drawn at (20, 20) and cuts its rows at slanting
    // places, so the clip is left as many rectangles. The hole lies within the picture, so its
    // rows have clip on both sides of the gap.
    const QPolygon triangle({QPoint(22, 30), QPoint(40, 16), QPoint(52, 30)});
    const QPolygon hole({QPoint(30, 22), QPoint(36, 22), QPoint(36, 26), QPoint(30, 26)});
    const Case cases[] = {
        {"whole", {20, 20}, {0, 0, 40, 12}, {0, 0}, {}},
        {"whole, with an origin", {20, 20}, {0, 0, 40, 12}, {-7, 5}, {}},
        {"whole, across the top-left edge", {-5, -4}, {0, 0, 40, 12}, {0, 0}, {}},
        {"whole, across the bottom-right edge", {52, 55}, {0, 0, 40, 12}, {0, 0}, {}},
        {"whole, clipped", {20, 20}, {0, 0, 40, 12}, {0, 0}, {24, 18, 5, 30}},
        {"a part", {20, 20}, {1, 2, 12, 9}, {0, 0}, {}},
        {"a part of long runs", {10, 20}, {2, 7, 35, 5}, {0, 0}, {}},
        {"a part, clipped", {20, 20}, {3, 1, 9, 8}, {2, 2}, {19, 23, 8, 4}},
        {"the rows of a part, whole wide", {15, 8}, {0, 3, 40, 9}, {0, 0}, {}},
        {"whole, clipped less a triangle", {20, 20}, {0, 0, 40, 12}, {0, 0}, {10, 10, 50, 30},
         triangle},
        {"a part with an origin, clipped less a triangle", {14, 18}, {2, 1, 33, 10}, {4, 3},
         {16, 12, 44, 30}, triangle},
        {"whole, clipped round a hole", {20, 20}, {0, 0, 40, 12}, {0, 0}, {0, 0, 60, 60}, hole},
        {"whole, clipped to a triangle's outside beside it", {0, 40}, {0, 0, 40, 12}, {0, 0},
         {0, 0, 60, 60}, triangle},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        const auto draw = [&](bool from_runs) {
            auto s = std::make_unique<Surface>(60, 60);
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 60; ++x)
                    if ((x + 2 * y) % 5 == 0) s->_dc.SetPixel(x, y, Rgb(0, 0, 200));
            if (!c._clip.isEmpty()) {
                // Without a _clip the region is not made at all and _cut is ignored; a case that
                // cuts something out has to give the rectangle it is cut from.
                XCRegion clip = XCRegion::Rect(XCRect::FromQRect(c._clip));
                if (!c._cut.isEmpty())
                    clip.Combine(clip,
                                 XCRegion::Polygon(c._cut.constData(),
                                                   static_cast<int>(c._cut.size()), WINDING),
                                 RGN_DIFF);
                s->_dc.SelectClipRgn(&clip);
            }
            s->_dc.SetViewportOrg(c._origin.x(), c._origin.y());
            // The runs are passed in both drawings, and this switch alone decides whether they are
            // used. Off, the painter blends the picture, which gives the reference. It is turned
            // on again at once so that later drawing is not affected.
            XCDC::UseOpaqueRuns(from_runs);
            EXPECT_TRUE(s->_dc.DrawMasked(c._at.x(), c._at.y(), c._source.width(),
                                          c._source.height(), picture, c._source.x(), c._source.y(),
                                          &runs));
            XCDC::UseOpaqueRuns(true);
            return s->_bitmap.Image().copy();
        };
        const QImage painted = draw(false);
        EXPECT_EQ(draw(true), painted);
    }
}

// A picture moved by Slide, with and without room in its memory: every pixel that stays in view
// holds what stood where it came from, through steps within the room, across its edge and beyond
// it; the context it is selected into draws at its new place; a copy taken before a step keeps
// its pixels while the picture is drawn anew.
TEST(Dc, ASlidPictureKeepsThePixelsThatStayInView)
{
    EnsureQtApp();
    constexpr int Width = 23;
    constexpr int Height = 17;
    struct Step
    {
        int _dx;
        int _dy;
    };
    // Room of 6 across and 5 down: steps inside it, steps that together cross its edge, and
    // steps larger than it.
    constexpr Step Steps[] = {{3, 0},   {0, -2},  {-5, 4},  {4, 4}, {5, 0},   {0, 6},
                              {-4, -5}, {-20, 0}, {1, -16}, {0, 0}, {-6, -5}, {6, 5}};
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room ? "with room" : "without room");
        XCDeviceBitmap bitmap;
        ASSERT_TRUE(room ? bitmap.CreateWithRoom(Width, Height, 6, 5)
                         : bitmap.Create(Width, Height, false));
        XCDC dc;
        dc.Attach(std::make_unique<XCDCState>());
        dc.SelectObject(&bitmap);
        // The picture shows a world of distinct pixels, moved by (ox, oy); after each step it is
        // drawn anew as another world, so that a copy sharing its memory would see a change.
        int ox = 0;
        int oy = 0;
        int world_number = 0;
        // The picture is a view on a world of pixels that moves with (ox, oy), so after a slide a
        // pixel that stayed must still show the same world point. Adding 100 keeps the numbers
        // positive: over these steps ox runs from -22 to 7, so wx lies between 93 and 144.
        const auto world = [&](int x, int y) {
            const int wx = x - ox + 100;
            const int wy = y - oy + 100;
            return Rgb(wx, wy, (wx ^ wy) + 37 * world_number);
        };
        const auto draw = [&](auto keep) {
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x)
                    if (!keep(x, y)) dc.SetPixel(x, y, world(x, y));
        };
        draw([](int, int) { return false; });
        for (std::size_t i = 0; i < std::size(Steps); ++i) {
            const Step step = Steps[i];
            SCOPED_TRACE(std::to_string(i));
            // Every other step with a copy of the picture held.
            const QImage held = i % 2 == 0 ? std::as_const(bitmap).Image() : QImage();
            const QImage kept = held.copy();
            if (i % 3 == 1) {
                // A draw while a copy is held gives the picture pixels of its own, out of its room.
                const QImage copy = std::as_const(bitmap).Image();
                // Writes the colour the pixel already has, so the picture looks the same and the
                // write only serves to part its memory from the copy's.
                dc.SetPixel(0, 0, world(0, 0));
            }
            bitmap.Slide(step._dx, step._dy);
            // The offset is moved along with the picture, so that world gives the right colour for
            // the new position in the checks that follow.
            ox += step._dx;
            oy += step._dy;
            // A pixel stayed if the place it came from was in view. For the step (-20, 0) that
            // holds for columns 0 to 2 alone, 23 - 20 = 3 of them. The others were uncovered by
            // the slide and are not checked, as their content is not promised.
            const auto stayed = [&](int x, int y) {
                const int from_x = x - step._dx;
                const int from_y = y - step._dy;
                return from_x >= 0 && from_x < Width && from_y >= 0 && from_y < Height;
            };
            int wrong = 0;
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x)
                    wrong += stayed(x, y) && dc.GetPixel(x, y) != world(x, y) ? 1 : 0;
            EXPECT_EQ(wrong, 0) << "pixels that stayed in view";
            // Drawn anew through the context, at the picture's new place.
            ++world_number;
            // Another world number gives other colours at the same places, so old pixels cannot
            // pass for new ones. Drawing goes through the context, which was never told of the
            // slide, and the check below reads the bitmap's image instead, so both have to agree
            // on where the picture now lies.
            draw([](int, int) { return false; });
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x)
                    wrong +=
                        std::as_const(bitmap).Image().pixel(x, y) != ToPixel(world(x, y)) ? 1 : 0;
            EXPECT_EQ(wrong, 0) << "the picture drawn anew";
            // Compared after the redraw and not just after the slide, because the redraw is what
            // would overwrite memory still shared with the copy.
            EXPECT_TRUE(held == kept) << "a copy taken before";
        }
    }
}

} // namespace
