/*
 * Checks bitmaps that carry a transparency mask, the device contexts they are drawn through, the
 * pool those contexts come from, and sprites stepped over a saved background. Picture builds a
 * source and Canvas a destination whose pixels all differ, so an untouched pixel is known by its
 * place. Drawing amounts to an AND with the mask and then an OR with the colours, and these two
 * passes serve as the reference for the one-pass draw. Contexts go back to a shared pool when
 * destroyed, so the tests that count them empty it first.
 */
#include "common/vulm/lib/Bitmap.h"

#include "common/vulm/lib/Dib.h"
#include "common/vulm/lib/Xc.h"
#include "tests/common/platform/QtTestApp.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A bitmap made without a given transparent colour takes that of its top left pixel, so a picture
// with this colour in the corner has it transparent.
constexpr Colour Key = Rgb(255, 0, 255);
constexpr Colour Red = Rgb(255, 0, 0);
constexpr Colour Green = Rgb(0, 255, 0);
constexpr Colour Blue = Rgb(0, 0, 255);

// A 24-bit picture from rows of colours, top row first.
std::unique_ptr<Dib> Picture(const std::vector<std::vector<Colour>> &rows)
{
    // There must be at least one row, and no row may be shorter than the first, which sets the
    // width.
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    auto dib = std::make_unique<Dib>(width, height, 0);
    for (int y = 0; y < height; ++y) {
        // The bottom row is stored first: with three rows, y = 0 goes to stored row 2. The step is
        // RowBytes() and not 3 * width because rows can end in padding.
        unsigned char *row = dib->Bits() + (height - 1 - y) * dib->RowBytes();
        for (int x = 0; x < width; ++x) {
            const Colour c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            row[3 * x] = static_cast<unsigned char>(BlueOf(c));
            row[3 * x + 1] = static_cast<unsigned char>(GreenOf(c));
            row[3 * x + 2] = static_cast<unsigned char>(RedOf(c));
        }
    }
    return dib;
}

// A destination surface whose every pixel differs from the others.
struct Canvas
{
    // Declared before _dc and so destroyed after it.
    XCDeviceBitmap _bitmap;
    XCMemoryDC _dc;

    Canvas(int width, int height)
    {
        // false asks for a colour bitmap, true for a monochrome one.
        EXPECT_TRUE(_bitmap.Create(width, height, false));
        _dc.SelectObject(&_bitmap);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                _dc.SetPixel(x, y, Background(x, y));
    }
    // The bitmap is taken out of the context before either is destroyed, so the context does not
    // go back to the pool with it selected.
    ~Canvas() { _dc.RestoreBitmap(); }

    // At (1, 2) this is (11, 22, 30). Colours stay distinct while 10 + x and 20 + y fit in a byte.
    static Colour Background(int x, int y) { return Rgb(10 + x, 20 + y, 30); }
    Colour At(int x, int y) const { return _dc.GetPixel(x, y); }
};

TEST(XCBitmap, MaskedDrawingLeavesTheKeyColoursPixelsUntouched)
{
    EnsureQtApp();
    const auto dib = Picture({{Key, Red, Key}, {Green, Key, Rgb(255, 0, 254)}});
    const XCBitmap bitmap(*dib, nullptr);
    EXPECT_EQ(bitmap.Transparent(), Key);
    Canvas canvas(5, 4);
    // Right and bottom are exclusive, so {1, 1, 4, 3} holds exactly the 3 x 2 picture, and its
    // pixel (0, 0) lands at (1, 1).
    bitmap.Draw(&canvas._dc, {1, 1, 4, 3}, QPoint(0, 0));
    EXPECT_EQ(canvas.At(1, 1), Canvas::Background(1, 1));
    EXPECT_EQ(canvas.At(2, 1), Red);
    EXPECT_EQ(canvas.At(3, 1), Canvas::Background(3, 1));
    EXPECT_EQ(canvas.At(1, 2), Green);
    EXPECT_EQ(canvas.At(2, 2), Canvas::Background(2, 2));
    EXPECT_EQ(canvas.At(3, 2), Rgb(255, 0, 254)); // near the key is not the key
    EXPECT_EQ(canvas.At(0, 0), Canvas::Background(0, 0));
    EXPECT_EQ(canvas.At(4, 3), Canvas::Background(4, 3));

    EXPECT_FALSE(bitmap.IsOpaque(0, 0));
    EXPECT_TRUE(bitmap.IsOpaque(1, 0));
    EXPECT_FALSE(bitmap.IsOpaque(1, 1));
    EXPECT_TRUE(bitmap.IsOpaque(2, 1));
}

TEST(XCBitmap, BlackCornerKeepsTheColoursAndMakesBlackTransparent)
{
    EnsureQtApp();
    // Transparent pixels have to be black for the OR pass to leave the destination alone; with
    // black as the transparent colour they are so already.
    const auto dib = Picture({{BlackColour, Blue}, {Red, BlackColour}});
    const XCBitmap bitmap(*dib, nullptr);
    EXPECT_EQ(bitmap.Transparent(), BlackColour);
    EXPECT_EQ(bitmap.ColorDc().GetPixel(1, 0), Blue);
    EXPECT_EQ(bitmap.ColorDc().GetPixel(0, 1), Red);
    EXPECT_FALSE(bitmap.IsOpaque(1, 1));
    EXPECT_TRUE(bitmap.IsOpaque(0, 1));
    Canvas canvas(2, 2);
    bitmap.Draw(&canvas._dc, {0, 0, 2, 2}, QPoint(0, 0));
    EXPECT_EQ(canvas.At(0, 0), Canvas::Background(0, 0));
    EXPECT_EQ(canvas.At(1, 0), Blue);
}

TEST(XCBitmap, GivenTransparentColourAndMaskPicture)
{
    EnsureQtApp();
    const auto dib = Picture({{Red, Green}});
    // The given green wins over the red corner, so here the right pixel is the transparent one.
    const XCBitmap by_colour(*dib, Green, nullptr);
    EXPECT_TRUE(by_colour.IsOpaque(0, 0));
    EXPECT_FALSE(by_colour.IsOpaque(1, 0));

    // With two colours a pixel takes one bit, the leftmost in the highest, so 0x80 gives pixel 0
    // colour 1 and pixel 1 colour 0.
    Dib mask(2, 1, 2);
    mask.SetColor(1, 0x00FFFFFF);
    mask.Bits()[0] = 0x80; // pixel 0 white: transparent
    const XCBitmap by_mask(*dib, mask, nullptr);
    EXPECT_FALSE(by_mask.IsOpaque(0, 0));
    EXPECT_TRUE(by_mask.IsOpaque(1, 0));
    // The corner colour (red) is not black, so the transparent pixel was blackened.
    EXPECT_EQ(by_mask.ColorDc().GetPixel(0, 0), BlackColour);
    EXPECT_EQ(by_mask.ColorDc().GetPixel(1, 0), Green);
}

TEST(XCBitmap, ScaledCopySizeIsIntegerScaled)
{
    EnsureQtApp();
    XCMemoryDC screen;
    XCBitmap blank(&screen, 101, 51);
    // Sizes are multiplied, then divided, and rounded down: 101 * 1 / 2 = 50 and 51 * 1 / 2 = 25,
    // and for the larger copy 101 * 3 / 2 = 151 and 51 * 3 / 2 = 76.
    const XCBitmap half(blank, nullptr, 1, 2, BLACKONWHITE);
    EXPECT_EQ(half.Width(), 50);
    EXPECT_EQ(half.Height(), 25);
    const XCBitmap larger(blank, nullptr, 3, 2, COLORONCOLOR);
    EXPECT_EQ(larger.Width(), 151);
    EXPECT_EQ(larger.Height(), 76);
}

TEST(XCBitmap, ScaledCopyKeepsItsTransparency)
{
    EnsureQtApp();
    // Each 2 x 2 block has a single colour, so halving gives one clear pixel per block however the
    // four are merged.
    const auto dib = Picture(
        {{Key, Key, Key, Key}, {Key, Key, Key, Key}, {Key, Key, Red, Red}, {Key, Key, Red, Red}});
    const XCBitmap source(*dib, nullptr);
    const XCBitmap half(source, nullptr, 1, 2, BLACKONWHITE);
    Canvas canvas(2, 2);
    half.Draw(&canvas._dc, {0, 0, 2, 2}, QPoint(0, 0));
    EXPECT_EQ(canvas.At(0, 0), Canvas::Background(0, 0));
    EXPECT_EQ(canvas.At(1, 0), Canvas::Background(1, 0));
    EXPECT_EQ(canvas.At(1, 1), Red);
}

TEST(XCBitmap, SetBitsAndPasteReplaceColoursAndMask)
{
    EnsureQtApp();
    const auto first = Picture({{Key, Red}});
    XCBitmap bitmap(*first, nullptr);
    const auto second = Picture({{Green, Blue}});
    // The transparent colour is taken anew from the corner of the new picture, so green replaces
    // Key and the mask changes with it.
    bitmap.SetBits(*second, nullptr);
    EXPECT_EQ(bitmap.Transparent(), Green);
    EXPECT_FALSE(bitmap.IsOpaque(0, 0));
    EXPECT_TRUE(bitmap.IsOpaque(1, 0));

    const auto patch = Picture({{Red}});
    // Key does not occur in the patch, so all of it is opaque. Without a given colour its only
    // pixel would be the corner, and thus transparent.
    const XCBitmap opaque(*patch, Key, nullptr);
    // Paste brings the mask along with the colours: pixel (0, 0), transparent until now, becomes
    // opaque red.
    bitmap.Paste(opaque, nullptr, 0, 0);
    EXPECT_TRUE(bitmap.IsOpaque(0, 0));
    EXPECT_EQ(bitmap.ColorDc().GetPixel(0, 0), Red);
}

TEST(XCBitmap, StretchDrawScalesBothPasses)
{
    EnsureQtApp();
    const auto dib = Picture({{Key, Red}});
    const XCBitmap bitmap(*dib, nullptr);
    Canvas canvas(4, 2);
    // Source column 0 covers columns 0 and 1, and source column 1 covers 2 and 3. If mask and
    // colours were scaled differently, it would show between columns 1 and 2.
    bitmap.StretchDraw(&canvas._dc, {0, 0, 4, 2}, {0, 0, 2, 1});
    EXPECT_EQ(canvas.At(1, 1), Canvas::Background(1, 1));
    EXPECT_EQ(canvas.At(2, 0), Red);
    EXPECT_EQ(canvas.At(3, 1), Red);
}

TEST(XCMemoryDC, PoolReusesHandlesOldestFirst)
{
    EnsureQtApp();
    // Holding every pooled context until the test ends leaves the pool empty, so a and b are new
    // and the counts start from zero.
    std::vector<std::unique_ptr<XCMemoryDC>> drained;
    while (DcPool::Count() > 0)
        drained.push_back(std::make_unique<XCMemoryDC>());
    auto a = std::make_unique<XCMemoryDC>();
    auto b = std::make_unique<XCMemoryDC>();
    const XCDCState *handle_a = a->Handle();
    const XCDCState *handle_b = b->Handle();
    ASSERT_NE(handle_a, handle_b);
    // b goes back first and is therefore handed out first: c gets b's handle and d gets a's.
    b.reset();
    a.reset();
    EXPECT_EQ(DcPool::Count(), 2);
    const XCMemoryDC c;
    const XCMemoryDC d;
    EXPECT_EQ(c.Handle(), handle_b);
    EXPECT_EQ(d.Handle(), handle_a);
    EXPECT_EQ(DcPool::Count(), 0);
}

TEST(XCMemoryDC, ReturnedHandleStartsAfresh)
{
    EnsureQtApp();
    XCDeviceBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(2, 2, false));
    const XCDCState *handle = nullptr;
    {
        XCMemoryDC dc;
        handle = dc.Handle();
        // Leaves a changed text colour and a clip that is never popped, to see whether the next
        // user of the handle inherits them. Only the bitmap is put back by hand.
        dc.SelectObject(&bitmap);
        dc.SetTextColor(Red);
        dc.PushClip(XCRegion::Rect({0, 0, 1, 1}));
        dc.RestoreBitmap();
    }
    // The pool may hold contexts from earlier tests that come out first, so contexts are taken
    // until the wanted handle turns up. At least the one just returned is there, so taken is not
    // empty afterwards.
    std::vector<std::unique_ptr<XCMemoryDC>> taken;
    while (DcPool::Count() > 0) {
        taken.push_back(std::make_unique<XCMemoryDC>());
        if (taken.back()->Handle() == handle) break;
    }
    ASSERT_EQ(taken.back()->Handle(), handle);
    // Black text, no clips and a monochrome bitmap are the state a context starts with.
    EXPECT_EQ(taken.back()->GetTextColor(), BlackColour);
    EXPECT_EQ(taken.back()->ClipDepth(), 0);
    EXPECT_TRUE(taken.back()->SelectedBitmap()->IsMonochrome());
}

// The map's sheets are converted on a worker thread while the window makes its own pictures, and
// both take contexts from the pool and give them back: four threads at once must leave every
// context in it once, none lost and none twice.
TEST(XCMemoryDC, ThreadsTakingAndGivingBackContextsLeaveThePoolWhole)
{
    EnsureQtApp();
    std::vector<std::unique_ptr<XCMemoryDC>> drained;
    while (DcPool::Count() > 0)
        drained.push_back(std::make_unique<XCMemoryDC>());
    constexpr int Threads = 4;
    constexpr int Rounds = 20000;
    {
        // A jthread joins when destroyed, so the end of this block waits for all the threads
        // before the pool is counted.
        std::vector<std::jthread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([] {
                // The context is given back at the end of each round, so a thread holds no more
                // than one at a time.
                for (int i = 0; i < Rounds; ++i)
                    const XCMemoryDC dc;
            });
    }
    // New contexts are needed only while others are out, so the pool ends with one if the threads
    // happened to run in turn, and with at most four if they overlapped.
    const int pooled = DcPool::Count();
    EXPECT_GE(pooled, 1);
    EXPECT_LE(pooled, Threads);
    // A context pooled twice would appear twice among those taken, and the set would come out
    // smaller than the count. All of them are held meanwhile, so none can return and be handed out
    // again.
    std::set<const XCDCState *> handles;
    std::vector<std::unique_ptr<XCMemoryDC>> taken;
    for (int i = 0; i < pooled; ++i) {
        taken.push_back(std::make_unique<XCMemoryDC>());
        handles.insert(taken.back()->Handle());
    }
    EXPECT_EQ(static_cast<int>(handles.size()), pooled);
}

TEST(XCBackingDC, SavesAndRestoresTheRectangle)
{
    EnsureQtApp();
    Canvas canvas(6, 6);
    XCBackingDC backing(&canvas._dc, 3, 3);
    EXPECT_EQ(backing.Width(), 3);
    EXPECT_FALSE(backing.IsSaved());
    // This saves columns 2 to 4 and rows 1 to 3. Pixels (1, 1) and (5, 3) lie just outside, so
    // they must still be red after the restore.
    backing.Save(&canvas._dc, {2, 1, 5, 4});
    EXPECT_TRUE(backing.IsSaved());
    canvas._dc.FillSolidRect({0, 0, 6, 6}, Red);
    backing.Restore(&canvas._dc);
    EXPECT_EQ(canvas.At(2, 1), Canvas::Background(2, 1));
    EXPECT_EQ(canvas.At(4, 3), Canvas::Background(4, 3));
    EXPECT_EQ(canvas.At(1, 1), Red);
    EXPECT_EQ(canvas.At(5, 3), Red);
}

// Frames of 2 x 2 pixels side by side, frame i all in shade i; nothing transparent.
std::unique_ptr<XCBitmap> Frames(int count)
{
    // Shades run from 40 for frame 0 to 160 for frame 3. Six frames are the limit, since a seventh
    // would need 280, more than a byte holds.
    std::vector<std::vector<Colour>> rows(2);
    for (int i = 0; i < count; ++i)
        for (auto &row : rows)
            row.insert(row.end(), {Rgb(40 * (i + 1), 0, 0), Rgb(40 * (i + 1), 0, 0)});
    // Key is given because it is none of the shades; otherwise the corner colour would make the
    // whole first frame transparent.
    return std::make_unique<XCBitmap>(*Picture(rows), Key, nullptr);
}

TEST(SpriteStrip, DrawsEachFrameThenRestoresAndStops)
{
    EnsureQtApp();
    const auto sheet = Frames(4);
    Canvas canvas(4, 4);
    SpriteStrip strip(&canvas._dc, 2, 2);
    // The last two arguments are the number of frames and the frame to loop back to; with -1 the
    // strip ends after its last frame.
    strip.Start(&canvas._dc, {1, 1, 3, 3}, sheet.get(), QPoint(0, 0), 4, -1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(strip.Step(&canvas._dc)) << i;
        EXPECT_EQ(canvas.At(1, 1), Rgb(40 * (i + 1), 0, 0)) << i;
        EXPECT_EQ(canvas.At(2, 2), Rgb(40 * (i + 1), 0, 0)) << i;
        EXPECT_EQ(canvas.At(0, 0), Canvas::Background(0, 0));
    }
    // The step after the last frame puts the background back and answers false, and so does a
    // further step.
    EXPECT_FALSE(strip.Step(&canvas._dc));
    EXPECT_EQ(canvas.At(1, 1), Canvas::Background(1, 1));
    EXPECT_EQ(canvas.At(2, 2), Canvas::Background(2, 2));
    EXPECT_FALSE(strip.Step(&canvas._dc));
}

TEST(SpriteStrip, LoopFrameCyclesTheTail)
{
    EnsureQtApp();
    const auto sheet = Frames(3);
    Canvas canvas(2, 2);
    SpriteStrip strip(&canvas._dc, 2, 2);
    strip.Start(&canvas._dc, {0, 0, 2, 2}, sheet.get(), QPoint(0, 0), 3, 1);
    // Shades count from 1 but frames from 0. After frames 0, 1 and 2 the strip goes back to frame
    // 1, so shade 2 follows shade 3.
    const std::vector<int> shown = {1, 2, 3, 2, 3, 2};
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(strip.Step(&canvas._dc)) << i;
        EXPECT_EQ(canvas.At(0, 0), Rgb(40 * shown[i], 0, 0)) << i;
    }
    strip.SetFrame(0);
    // Shows the chosen frame without moving on, so Frame() is still 0 afterwards.
    strip.DrawCurrent(&canvas._dc);
    EXPECT_EQ(canvas.At(1, 1), Rgb(40, 0, 0));
    EXPECT_EQ(strip.Frame(), 0);
}

// The one-pass draw stands in for the two passes: both are run on equal canvases and compared
// pixel by pixel, with the picture partly outside, a clip and an origin, on memory and windows.
std::vector<std::vector<Colour>> SheetRows(int width, int height)
{
    // Mixes transparent, black and coloured pixels: (0, 0) is Key, which makes Key the transparent
    // colour, (1, 0) is (20, 0, 99), and (2, 1) is black. Opaque black matters because transparent
    // pixels are stored black too, and only the mask tells them apart. The colours fit in a byte
    // up to x = 12 and y = 8.
    std::vector<std::vector<Colour>> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[static_cast<size_t>(y)].push_back((x * 3 + y * 5) % 4 == 0 ? Key
                                                   : (x + y) % 3 == 0       ? BlackColour
                                                                      : Rgb(x * 20, y * 30, 99));
    return rows;
}

// The picture's pixel at _source lands on the top left corner of _rect.
struct DrawPlace
{
    XCRect _rect;
    QPoint _source;
};

// The mask is black where the picture is opaque, so the AND clears those pixels and keeps the
// rest, and the OR then fills in the colours. In the other order the mask would wipe out the
// colours just drawn. Both destinations must hold the same pixels beforehand for a comparison to
// mean anything.
void DrawBothWays(const XCBitmap &bitmap, XCDC &one_pass, XCDC &two_passes, const DrawPlace &at)
{
    bitmap.Draw(&one_pass, at._rect, at._source);
    XcBitBlt(&two_passes, at._rect, &bitmap.MaskDc(), at._source, SRCAND);
    XcBitBlt(&two_passes, at._rect, &bitmap.ColorDc(), at._source, SRCPAINT);
}

// Several places reach past the 10 x 8 destination or past the 8 x 5 picture. The third, five rows
// high from source row 2, asks for rows 2 to 6 where the last is 4; the final one starts before
// the picture's first pixel.
const DrawPlace Places[] = {{{1, 1, 7, 5}, {0, 0}},
                            {{-2, 3, 4, 8}, {3, 1}},
                            {{5, -1, 9, 4}, {4, 2}},
                            {{2, 2, 12, 12}, {5, 0}},
                            {{0, 0, 3, 3}, {-1, -1}}};

TEST(XCBitmap, OnePassDrawsWhatTheTwoPassesDraw)
{
    EnsureQtApp();
    const auto dib = Picture(SheetRows(8, 5));
    const XCBitmap bitmap(*dib, nullptr);
    // A null picture would leave no one-pass draw to compare.
    ASSERT_NE(bitmap.MaskedPicture(), nullptr);
    const XCRegion rectangle = XCRegion::Rect({0, 2, 7, 7});
    // Two rectangles: the one-pass draw into memory copies its opaque runs inside one
    // rectangle only, and leaves a clip of more to the painter.
    XCRegion two_rectangles;
    two_rectangles.Combine(XCRegion::Rect({0, 2, 4, 7}), XCRegion::Rect({0, 5, 9, 7}), RGN_OR);
    const std::pair<const char *, const XCRegion *> clips[] = {
        {"whole", nullptr}, {"clipped", &rectangle}, {"clipped twice", &two_rectangles}};
    for (const auto &[name, clip] : clips) {
        SCOPED_TRACE(name);
        Canvas one(10, 8);
        Canvas two(10, 8);
        // An image under a QPainter takes the place of a window, which covers contexts that draw
        // through a painter instead of into a selected bitmap.
        QImage window_one(10, 8, QImage::Format_RGB32);
        window_one.fill(0xFF405060u);
        QImage window_two = window_one.copy();
        {
            // The inner block ends the painters before the images are read, and the contexts,
            // declared later, go before the painters they use.
            QPainter painter_one(&window_one);
            QPainter painter_two(&window_two);
            XCDC window_dc_one(&painter_one, window_one.size());
            XCDC window_dc_two(&painter_two, window_two.size());
            for (XCDC *dc : {static_cast<XCDC *>(&one._dc), static_cast<XCDC *>(&two._dc),
                             &window_dc_one, &window_dc_two}) {
                // Moves everything one pixel right and one up, so the place {1, 1, 7, 5} is drawn
                // at {2, 0, 8, 4}.
                dc->SetViewportOrg(1, -1);
                dc->SelectClipRgn(clip);
            }
            // The draws pile up on the same four surfaces, which are compared once after the last.
            for (const DrawPlace &at : Places) {
                DrawBothWays(bitmap, one._dc, two._dc, at);
                DrawBothWays(bitmap, window_dc_one, window_dc_two, at);
            }
            // At reads through the same context, so with the origin still moved it would look at
            // the wrong pixels.
            one._dc.SetViewportOrg(0, 0);
            two._dc.SetViewportOrg(0, 0);
        }
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                ASSERT_EQ(one.At(x, y), two.At(x, y)) << x << ", " << y;
                ASSERT_EQ(window_one.pixel(x, y), window_two.pixel(x, y)) << x << ", " << y;
            }
        }
    }
}

TEST(XCBitmap, TwoPassesStandInWhereOnePassWouldDrawOtherwise)
{
    EnsureQtApp();
    const auto dib = Picture(SheetRows(6, 4));
    const XCBitmap bitmap(*dib, nullptr);
    // Other text and background colours turn the mask pass into something else.
    Canvas one(8, 6);
    Canvas two(8, 6);
    for (Canvas *canvas : {&one, &two}) {
        canvas->_dc.SetTextColor(Rgb(0, 0, 255));
        canvas->_dc.SetBkColor(Rgb(0, 255, 0));
    }
    DrawBothWays(bitmap, one._dc, two._dc, {{1, 1, 7, 5}, {0, 0}});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(one.At(x, y), two.At(x, y)) << x << ", " << y;
    // The mask's transparent pixels now stand for the green background colour instead of white, so
    // the AND leaves only the green of (11, 21, 30), that is (0, 21, 0).
    EXPECT_EQ(one.At(1, 1), Canvas::Background(1, 1) & Rgb(0, 255, 0)); // a key pixel

    // A monochrome destination gets the mask pass's black and white.
    XCDeviceBitmap mono;
    ASSERT_TRUE(mono.Create(6, 4, true));
    XCMemoryDC mono_dc;
    mono_dc.SelectObject(&mono);
    // Starts white because an AND can only clear: on black, opaque and transparent pixels would
    // look alike.
    mono_dc.FillSolidRect({0, 0, 6, 4}, WhiteColour);
    bitmap.Draw(&mono_dc, {0, 0, 6, 4}, QPoint(0, 0));
    EXPECT_EQ(mono_dc.GetPixel(0, 0), WhiteColour); // transparent: left alone
    EXPECT_EQ(mono_dc.GetPixel(1, 0), BlackColour); // opaque colour, not the key: black
    mono_dc.RestoreBitmap();
}

TEST(XCBitmap, PictureFollowsDrawingIntoTheColours)
{
    EnsureQtApp();
    const auto dib = Picture({{Key, Red}, {Red, Key}});
    XCBitmap bitmap(*dib, nullptr);
    XCMemoryDC into;
    // The colours change after the bitmap was made, so whatever a draw has prepared from them must
    // follow: (1, 0) has to come out blue, not the earlier red.
    into.SelectObject(&bitmap);
    into.SetPixel(1, 0, Blue);
    into.RestoreBitmap();
    Canvas canvas(2, 2);
    bitmap.Draw(&canvas._dc, {0, 0, 2, 2}, QPoint(0, 0));
    EXPECT_EQ(canvas.At(1, 0), Blue);
    EXPECT_EQ(canvas.At(0, 0), Canvas::Background(0, 0));

    // Colour under a transparent pixel: the colour pass ORs it in, and so does the draw.
    bitmap.Image().setPixel(0, 0, ToPixel(Rgb(0, 0, 8)));
    // Under a transparent pixel a colour other than black takes part in the OR pass, which copying
    // opaque pixels alone cannot reproduce, so no masked picture is offered.
    EXPECT_EQ(bitmap.MaskedPicture(), nullptr);
    Canvas ored(2, 2);
    bitmap.Draw(&ored._dc, {0, 0, 2, 2}, QPoint(0, 0));
    EXPECT_EQ(ored.At(0, 0), Canvas::Background(0, 0) | Rgb(0, 0, 8));
}

// A true-colour picture read from a file is made in one sweep; the steps of the device contexts,
// which every other way of making a bitmap takes, give the reference. Pictures: a key colour at
// the corner, a black corner (nothing to blacken), one pixel, rows with padding.
TEST(XCBitmap, ATrueColourPictureIsMadeAsTheDeviceContextsMakeIt)
{
    EnsureQtApp();
    auto corner_black = SheetRows(7, 3);
    // Now black is transparent, and the Key pixels of the pattern are ordinary opaque ones.
    corner_black[0][0] = BlackColour;
    // Rows are padded to four bytes: widths 5, 7 and 13 need 15, 21 and 39 bytes and get padding,
    // while width 8 needs 24 and gets none.
    const std::vector<std::vector<std::vector<Colour>>> pictures = {
        SheetRows(8, 5), corner_black, {{Red}}, SheetRows(5, 4), SheetRows(13, 2)};
    for (const auto &rows : pictures) {
        const auto dib = Picture(rows);
        SCOPED_TRACE(std::to_string(dib->Width()) + " x " + std::to_string(dib->Height()));
        const XCBitmap swept(*dib, nullptr);
        // Naming the corner colour leads to the steps through device contexts, while leaving it
        // out allows the single sweep. Both have the same transparent colour, so their results can
        // be compared directly.
        const XCBitmap stepped(*dib, rows[0][0], nullptr);
        ASSERT_FALSE(swept.IsNull());
        EXPECT_EQ(swept.Transparent(), stepped.Transparent());
        EXPECT_EQ(swept.Image(), stepped.Image());
        EXPECT_EQ(swept.Mask().Image(), stepped.Mask().Image());
        ASSERT_NE(swept.MaskedPicture(), nullptr);
        ASSERT_NE(stepped.MaskedPicture(), nullptr);
        EXPECT_EQ(*swept.MaskedPicture(), *stepped.MaskedPicture());
        // The contexts' colours are compared too, because they decide how a later copy between
        // monochrome and colour translates its pixels.
        EXPECT_EQ(swept.ColorDc().GetBkColor(), stepped.ColorDc().GetBkColor());
        EXPECT_EQ(swept.ColorDc().GetTextColor(), stepped.ColorDc().GetTextColor());
        EXPECT_EQ(swept.MaskDc().GetBkColor(), stepped.MaskDc().GetBkColor());
        for (int y = 0; y < dib->Height(); ++y)
            for (int x = 0; x < dib->Width(); ++x)
                ASSERT_EQ(swept.IsOpaque(x, y), stepped.IsOpaque(x, y)) << x << ", " << y;
    }
    // An empty picture makes an empty bitmap either way.
    const Dib empty;
    EXPECT_TRUE(XCBitmap(empty, nullptr).IsNull());
}

} // namespace
