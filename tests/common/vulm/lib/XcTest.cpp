/*
 * Checks the drawing helpers, toolbars, wait cursor, message pump and file helpers by their
 * visible results. Drawing tests paint on a PaperCanvas, whose background colour is known, and
 * read single pixels just inside and just outside the expected area. The toolbar tests share one
 * list of command ids and use generated strips in which every image has its own shade, so a
 * pixel's colour tells which image was drawn. EnsureQtApp has to run before a widget is built,
 * which StandardBar arranges through the order of its members. The XcFiles tests work in a
 * temporary folder of their own.
 */
#include "common/vulm/lib/Xc.h"

#include "common/vulm/lib/Dib.h"
#include "tests/common/platform/QtTestApp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr Colour Ink = Rgb(255, 0, 0);
// A colour found in none of the pictures or strips, so a pixel that still has it was not painted.
constexpr Colour Paper = Rgb(1, 2, 3);

// A bitmap selected into a memory device context and filled with Paper, ready to be drawn on and
// read back.
struct PaperCanvas
{
    XCDeviceBitmap _bitmap;
    XCMemoryDC _dc;

    PaperCanvas(int width, int height)
    {
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failure here
        // is recorded and the construction goes on.
        EXPECT_TRUE(_bitmap.Create(width, height, false));
        _dc.SelectObject(&_bitmap);
        _dc.FillSolidRect({0, 0, width, height}, Paper);
    }
    // Runs before the members are destroyed, so the bitmap is deselected while it and the context
    // still exist.
    ~PaperCanvas() { _dc.RestoreBitmap(); }

    Colour At(int x, int y) const { return _dc.GetPixel(x, y); }
};

// Makes a picture of two colours in which every pixel has colour 1, the one set here.
std::unique_ptr<Dib> Solid(int width, int height, Colour colour)
{
    auto dib = std::make_unique<Dib>(width, height, 2);
    // Packed with red in the high byte: Ink becomes 0xFF0000.
    dib->SetColor(1, static_cast<std::uint32_t>(RedOf(colour)) << 16 |
                         static_cast<std::uint32_t>(GreenOf(colour)) << 8 |
                         static_cast<std::uint32_t>(BlueOf(colour)));
    // Setting every bit selects colour 1 for all pixels; the padding at the end of a row is filled
    // too, which does no harm.
    for (long long i = 0; i < dib->RowBytes() * height; ++i)
        dib->Bits()[i] = 0xFF;
    return dib;
}

TEST(Xc, BitBltCopiesTheRectanglesSize)
{
    EnsureQtApp();
    PaperCanvas source(100, 100);
    source._dc.FillSolidRect({0, 0, 100, 100}, Ink);
    PaperCanvas target(60, 70);
    // The right and bottom edges are exclusive: this rectangle is 30 wide and 40 high, and its
    // last pixel is (39, 59).
    ASSERT_TRUE(XcBitBlt(&target._dc, {10, 20, 40, 60}, &source._dc, QPoint(0, 0), SRCCOPY));
    EXPECT_EQ(target.At(10, 20), Ink);
    EXPECT_EQ(target.At(39, 59), Ink);
    EXPECT_EQ(target.At(40, 59), Paper);
    EXPECT_EQ(target.At(39, 60), Paper);
    EXPECT_EQ(target.At(9, 20), Paper);
    // One bit per pixel needs a table of 2 colours; 24-bit pixels hold their colour themselves and
    // need none.
    EXPECT_EQ(XcColorCount(1), 2);
    EXPECT_EQ(XcColorCount(24), 0);
}

TEST(XcPicture, SourceRectanglesAreClippedToThePicture)
{
    EnsureQtApp();
    const auto dib = Solid(4, 4, Ink);
    const XcPicture picture(*dib, nullptr);
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(picture.Height(), 4);
    PaperCanvas canvas(8, 8);
    // From (2, 2) only 2 x 2 pixels of the picture are left, so the target is inked up to (1, 1)
    // and the rest of the 4 x 4 rectangle stays as it was.
    ASSERT_TRUE(picture.Draw(&canvas._dc, {0, 0, 4, 4}, QPoint(2, 2)));
    EXPECT_EQ(canvas.At(0, 0), Ink);
    EXPECT_EQ(canvas.At(1, 1), Ink);
    EXPECT_EQ(canvas.At(2, 0), Paper);
    EXPECT_EQ(canvas.At(0, 2), Paper);

    PaperCanvas wide(8, 8);
    // The source is 4 columns wide but starts at column 2, so only columns 2 and 3 exist. The
    // scale stays 8 / 4 = 2: those two fill target columns 0 to 3, and columns 4 to 7 are left
    // alone rather than the picture being stretched over them.
    ASSERT_TRUE(picture.StretchDraw(&wide._dc, {0, 0, 8, 8}, {2, 0, 6, 4}));
    EXPECT_EQ(wide.At(0, 0), Ink);
    EXPECT_EQ(wide.At(3, 7), Ink);
    EXPECT_EQ(wide.At(4, 0), Paper);
    EXPECT_EQ(wide.At(7, 7), Paper);
}

TEST(XcPicture, MissingFileGivesAnEmptyPicture)
{
    EnsureQtApp();
    const XcPicture picture("/nonexistent/xc/picture.bmp", nullptr);
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Height(), 0);
    PaperCanvas canvas(2, 2);
    // Drawing an empty picture reports failure and leaves the target untouched.
    EXPECT_FALSE(picture.Draw(&canvas._dc, {0, 0, 2, 2}, QPoint(0, 0)));
    EXPECT_EQ(canvas.At(0, 0), Paper);
}

TEST(Xc, PictureTransfersCountSourceRowsFromTheTop)
{
    EnsureQtApp();
    // Without a colour table a pixel takes three bytes: blue, green, red.
    Dib dib(2, 2, 0);
    // Bottom stored row first: the picture's top-left pixel is in the second stored row.
    unsigned char *top = dib.Bits() + dib.RowBytes();
    top[2] = 255; // red at (0, 0)
    PaperCanvas canvas(4, 4);
    ASSERT_TRUE(XcSetDIBitsToDevice(&canvas._dc, {1, 1, 3, 3}, QPoint(0, 0), dib));
    EXPECT_EQ(canvas.At(1, 1), Ink);
    // Source pixel (1, 1) was not set and comes out black.
    EXPECT_EQ(canvas.At(2, 2), BlackColour);
    EXPECT_EQ(canvas.At(3, 3), Paper);

    PaperCanvas stretched(4, 4);
    // Keeps the enlargement from blending neighbours, so the exact colours can be compared.
    stretched._dc.SetStretchBltMode(COLORONCOLOR);
    ASSERT_TRUE(XcStretchDIBits(&stretched._dc, {0, 0, 4, 4}, {0, 0, 2, 2}, dib, SRCCOPY));
    // Doubled in size, source pixel (0, 0) covers target pixels (0, 0) to (1, 1); target (2, 1)
    // already comes from source (1, 0).
    EXPECT_EQ(stretched.At(1, 1), Ink);
    EXPECT_EQ(stretched.At(2, 1), BlackColour);
}

TEST(Xc, GetDIBitsReadsABitmapIntoAPicture)
{
    EnsureQtApp();
    XCDeviceBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(2, 1, false));
    bitmap.Image().setPixel(1, 0, ToPixel(Ink));
    Dib dib(2, 1, 0);
    XCMemoryDC dc;
    ASSERT_TRUE(XcGetDIBits(&dc, bitmap, dib));
    // The second pixel starts at byte 3, so byte 5 is its red and byte 3 its blue.
    EXPECT_EQ(dib.Bits()[5], 255);
    EXPECT_EQ(dib.Bits()[3], 0);
}

// A strip of 10 images, 23 x 30 each, in two rows: shade i above, shade i with blue below.
QImage Strip()
{
    QImage strip(230, 60, QImage::Format_RGB32);
    // The integer division gives the image number: x from 69 to 91 is image 3, with the shade 20 *
    // 3 + 10 = 70.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 230; ++x)
            strip.setPixel(x, y, ToPixel(Rgb(20 * (x / 23) + 10, 0, y < 30 ? 0 : 255)));
    return strip;
}

// Zeros are separators and take no image. The ten commands therefore use the ten images in order,
// and an index differs from its image number: index 3 shows image 2 and index 4 shows image 3,
// counted from 0.
const std::array<unsigned, 12> Ids = {101, 102, 0, 103, 104, 105, 0, 106, 107, 108, 109, 110};

TEST(XCDrawnToolBar, SharesTheStripAmongTheButtons)
{
    EnsureQtApp();
    XCDrawnToolBar bar(Strip(), nullptr);
    // The size of an image comes from sharing the strip among the ten commands, separators left
    // out: 230 / 10 = 23 wide, and 60 / 2 = 30 high for the two rows.
    ASSERT_TRUE(bar.SetButtons(Ids.data(), static_cast<int>(Ids.size())));
    EXPECT_EQ(bar.ImageWidth(), 23);
    EXPECT_EQ(bar.RowHeight(), 30);
    EXPECT_EQ(bar.ButtonSize(), QSize(23, 30));
    EXPECT_EQ(bar.ImageSize(), QSize(16, 24));
    EXPECT_TRUE(bar.IsSeparator(2));
    // Two buttons of 23 and a separator of the default width 8 come before it, so it starts at 54.
    EXPECT_EQ(bar.ItemRect(3), (XCRect{2 * 23 + 8, 0, 3 * 23 + 8, 30}));
    bar.SetSeparatorWidth(2, 2);
    // The row breaks after item 6, so item 7 is the first of the second row.
    bar.SetWrapped(6, true);
    EXPECT_EQ(bar.ItemRect(7), (XCRect{0, 30, 23, 60}));
    // The first row is the wider one: five buttons, separator 2 narrowed to 2, and separator 6,
    // still 8 wide although the row breaks there, make 125.
    EXPECT_EQ(bar.sizeHint(), QSize(5 * 23 + 2 + 8, 60));
}

TEST(XCDrawnToolBar, CheckedButtonIsDrawnFromTheLowerRow)
{
    EnsureQtApp();
    XCDrawnToolBar bar(Strip(), nullptr);
    ASSERT_TRUE(bar.SetButtons(Ids.data(), static_cast<int>(Ids.size())));
    bar.SetChecked(4, true); // the fourth image
    // The rendering further down uses the widget's own size, so it must have its full extent by
    // then.
    bar.resize(bar.sizeHint());
    PaperCanvas canvas(bar.sizeHint().width(), bar.sizeHint().height());
    bar.OnPaint(canvas._dc);
    const XCRect plain = bar.ItemRect(3);
    const XCRect checked = bar.ItemRect(4);
    const XCRect separator = bar.ItemRect(2);
    // Index 3 shows image 2, so 20 * 2 + 10 = 50, without blue because it comes from the upper
    // row.
    EXPECT_EQ(canvas.At(plain._left + 5, plain._top + 5), Rgb(50, 0, 0));
    EXPECT_EQ(canvas.At(checked._left + 5, checked._top + 5), Rgb(70, 0, 255));
    // This toolbar does not paint its separators, so the canvas shows through.
    EXPECT_EQ(canvas.At(separator._left + 1, 5), Paper);

    // The same through the widget's own painting.
    QImage shown(bar.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    bar.render(&shown);
    EXPECT_EQ(FromPixel(shown.pixel(checked._left + 5, checked._top + 5)), Rgb(70, 0, 255));
    EXPECT_EQ(FromPixel(shown.pixel(plain._left + 5, plain._top + 5)), Rgb(50, 0, 0));
}

TEST(XCDrawnToolBar, RefusesAButtonSetWithoutButtons)
{
    EnsureQtApp();
    XCDrawnToolBar bar(Strip(), nullptr);
    const std::array<unsigned, 3> separators = {0, 0, 0};
    // Without a single command there is nothing to share the strip among. The plain XCToolBar
    // accepts such a set.
    EXPECT_FALSE(bar.SetButtons(separators.data(), 3));
    EXPECT_FALSE(bar.SetButtons(Ids.data(), 0));
    EXPECT_FALSE(bar.SetButtons(nullptr, 3));
    EXPECT_EQ(bar.ButtonCount(), 0);
}

TEST(XCDrawnToolBar, ColourMapTurnsStripColoursIntoTheStyles)
{
    EnsureQtApp();
    QImage strip(2, 2, QImage::Format_RGB32);
    // Filled with the map's first colour, which must come out as the palette's button colour.
    strip.fill(ToPixel(Rgb(192, 192, 192)));
    const std::array<Colour, 3> map = {Rgb(192, 192, 192), WhiteColour, Rgb(128, 128, 128)};
    XCDrawnToolBar bar(strip, map.data());
    const std::array<unsigned, 1> one = {7};
    ASSERT_TRUE(bar.SetButtons(one.data(), 1));
    // One button gets the whole strip: 2 wide, and 1 high since the strip has two rows.
    PaperCanvas canvas(2, 1);
    bar.OnPaint(canvas._dc);
    EXPECT_EQ(canvas.At(0, 0), FromPixel(bar.palette().color(QPalette::Button).rgb()));
}

TEST(XCDrawnToolBar, ClickReportsTheCommand)
{
    EnsureQtApp();
    XCDrawnToolBar bar(Strip(), nullptr);
    ASSERT_TRUE(bar.SetButtons(Ids.data(), static_cast<int>(Ids.size())));
    // Changed after the buttons were set, so the click must report 202 and not the 103 of the
    // list.
    bar.SetCommandId(3, 202);
    unsigned triggered = 0;
    QObject::connect(&bar, &XCDrawnToolBar::CommandTriggered, [&](unsigned id) { triggered = id; });
    const XCRect r = bar.ItemRect(3);
    const QPointF at(r._left + 3, r._top + 3);
    // Press and release fall on the same button; on release the left button is no longer among
    // those held.
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &press);
    QCoreApplication::sendEvent(&bar, &release);
    EXPECT_EQ(triggered, 202u);
}

// A one-row strip of 10 images of 6 x 5: image i is shade i on white, with a white frame.
QImage StandardStrip()
{
    QImage strip(60, 5, QImage::Format_RGB32);
    strip.fill(Qt::white);
    // Leaves a white border one pixel wide around each image, which the drawing tests use to see
    // how white is treated.
    for (int i = 0; i < 10; ++i)
        for (int y = 1; y < 4; ++y)
            for (int x = 1; x < 5; ++x)
                strip.setPixel(6 * i + x, y, ToPixel(Rgb(20 * i + 10, 0, 0)));
    return strip;
}

// A toolbar with the standard strip and the shared ids, for the tests of the plain XCToolBar.
struct StandardBar
{
    StandardBar()
    {
        // The button size comes first, then the image size. The 60 pixels of the strip hold ten
        // images of 6, one for each command.
        bar.SetSizes(QSize(10, 9), QSize(6, 5));
        bar.SetBitmap(StandardStrip());
        EXPECT_TRUE(bar.SetButtons(Ids.data(), static_cast<int>(Ids.size())));
    }
    Colour Face() const { return FromPixel(bar.palette().color(QPalette::Button).rgb()); }

    bool _app = (EnsureQtApp(), true); // before the widget
    XCToolBar bar;
};

TEST(XCToolBar, ButtonsAreCentredImagesOnTheFaceWithWhiteAsTheFace)
{
    StandardBar b;
    // Buttons are 10 wide, separators 8 until told otherwise.
    EXPECT_EQ(b.bar.ItemRect(3), (XCRect{2 * 10 + 8, 0, 3 * 10 + 8, 9}));
    PaperCanvas canvas(b.bar.sizeHint().width(), b.bar.sizeHint().height());
    b.bar.OnPaint(canvas._dc);
    const XCRect first = b.bar.ItemRect(0);
    const XCRect third = b.bar.ItemRect(3); // the third image
    // Images of 6 x 5 centred on 10 x 9 buttons: 2 pixels in, 2 down.
    EXPECT_EQ(canvas.At(first._left + 3, first._top + 3), Rgb(10, 0, 0));
    // The picture starts 2 pixels in and its white frame takes one more, so 3 pixels in is the
    // first shaded one. Index 3 shows image 2: 20 * 2 + 10 = 50.
    EXPECT_EQ(canvas.At(third._left + 3, third._top + 3), Rgb(50, 0, 0));
    // The image's white frame and the button's rim both show the face.
    EXPECT_EQ(canvas.At(first._left + 2, first._top + 2), b.Face());
    EXPECT_EQ(canvas.At(first._left, first._top), b.Face());
}

TEST(XCToolBar, CheckedButtonIsSunkAndDisabledOneGreyedAndDeaf)
{
    StandardBar b;
    b.bar.SetChecked(0, true);
    b.bar.SetButtonEnabled(1, false);
    PaperCanvas canvas(b.bar.sizeHint().width(), b.bar.sizeHint().height());
    b.bar.OnPaint(canvas._dc);
    const XCRect checked = b.bar.ItemRect(0);
    const XCRect disabled = b.bar.ItemRect(1);
    // Sunk: the picture one pixel down and right, a shadow along the top.
    EXPECT_EQ(canvas.At(checked._left + 3, checked._top + 3), b.Face());
    // The picture's corner has moved from 2 to 3 pixels in, so its frame now lies at 3 and the
    // shade begins at 4.
    EXPECT_EQ(canvas.At(checked._left + 4, checked._top + 4), Rgb(10, 0, 0));
    EXPECT_EQ(canvas.At(checked._left + 5, checked._top),
              FromPixel(b.bar.palette().color(QPalette::Dark).rgb()));
    // Greyed: no longer the image's own colour.
    EXPECT_NE(canvas.At(disabled._left + 3, disabled._top + 3), Rgb(30, 0, 0));

    unsigned triggered = 0;
    QObject::connect(&b.bar, &XCToolBar::CommandTriggered, [&](unsigned id) { triggered = id; });
    // The disabled button is clicked first, while triggered is still 0; after the enabled one, a 0
    // could no longer prove that nothing was sent.
    for (const int index : {1, 0}) {
        const XCRect r = b.bar.ItemRect(index);
        const QPointF at(r._left + 3, r._top + 3);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&b.bar, &press);
        QCoreApplication::sendEvent(&b.bar, &release);
        EXPECT_EQ(triggered, index == 1 ? 0u : 101u);
    }
}

TEST(XCToolBar, RowsBreakAfterWrappedButtonsBelowTheTopMargin)
{
    StandardBar b;
    b.bar.SetTopMargin(5);
    // Separator 2 keeps its default of 8, which makes the first row 5 * 10 + 8 + 2 = 60 wide.
    b.bar.SetSeparatorWidth(6, 2);
    b.bar.SetWrapped(6, true);
    EXPECT_EQ(b.bar.ItemRect(0), (XCRect{0, 5, 10, 14}));
    // The second row follows directly on the first: 5 + 9 = 14. The top margin is not repeated
    // between rows.
    EXPECT_EQ(b.bar.ItemRect(7), (XCRect{0, 14, 10, 23}));
    EXPECT_EQ(b.bar.SeparatorWidth(6), 2);
    // Five buttons and a separator in the first row; margins above and below.
    EXPECT_EQ(b.bar.sizeHint(), QSize(5 * 10 + 8 + 2, 5 + 2 * 9 + 5));
}

TEST(XCToolBar, ACommandMovesToAnotherIdKeepingItsButton)
{
    StandardBar b;
    EXPECT_EQ(b.bar.CommandToIndex(104), 4);
    // Separators carry the id 0, but it is not a command and is not found.
    EXPECT_EQ(b.bar.CommandToIndex(0), -1);
    b.bar.SetChecked(4, true);
    b.bar.SetCommandId(4, 202);
    EXPECT_EQ(b.bar.CommandToIndex(104), -1);
    EXPECT_EQ(b.bar.CommandToIndex(202), 4);
    // The checked state belongs to the button's place and stays when the id changes.
    EXPECT_TRUE(b.bar.IsChecked(4));
    b.bar.SetCommandId(2, 7); // a separator stays one
    EXPECT_TRUE(b.bar.IsSeparator(2));
    // The new id was ignored: taking it would have turned the separator into a button.
    EXPECT_EQ(b.bar.CommandId(2), 0u);
}

TEST(XCToolBar, ASetOfSeparatorsAloneIsAToolbar)
{
    EnsureQtApp();
    XCToolBar bar;
    bar.SetSizes(QSize(8, 7), QSize(1, 1));
    const std::array<unsigned, 1> separator = {0};
    // The sizes were given by SetSizes and need not be worked out from a strip, so no command is
    // needed here.
    ASSERT_TRUE(bar.SetButtons(separator.data(), 1));
    EXPECT_EQ(bar.ButtonCount(), 1);
    EXPECT_TRUE(bar.IsSeparator(0));
    // The point lies on the separator, which does not count as a button.
    EXPECT_EQ(bar.ButtonAt(QPoint(2, 2)), -1);
    EXPECT_FALSE(bar.SetButtons(nullptr, 1));
}

TEST(XCToolBar, AStripThatCouldNotBeReadLeavesButtonsWithoutPictures)
{
    EnsureQtApp();
    XCToolBar bar;
    bar.SetSizes(QSize(10, 9), QSize(6, 5));
    // A null image stands for a strip that failed to load.
    bar.SetBitmap(QImage());
    ASSERT_TRUE(bar.SetButtons(Ids.data(), static_cast<int>(Ids.size())));
    PaperCanvas canvas(bar.sizeHint().width(), bar.sizeHint().height());
    bar.OnPaint(canvas._dc);
    const Colour face = FromPixel(bar.palette().color(QPalette::Button).rgb());
    EXPECT_EQ(canvas.At(3, 3), face);
    // Without a picture the buttons are still drawn, as bare face, up to the last ones in the row.
    EXPECT_EQ(canvas.At(bar.ItemRect(9)._left + 3, 3), face);
}

TEST(XCToolBar, BothKindsShowTheTooltipOfTheButtonsCommand)
{
    StandardBar b;
    XCDrawnToolBar drawn(Strip(), nullptr);
    ASSERT_TRUE(drawn.SetButtons(Ids.data(), static_cast<int>(Ids.size())));
    // Has a text for command 103 alone; an empty string means no tooltip.
    const auto tips = [](unsigned id) {
        return id == 103 ? QStringLiteral("Save Battle") : QString();
    };
    // Both kinds are run through the base class, so one set of checks holds for the two of them.
    for (XCToolBar *bar : {&b.bar, static_cast<XCToolBar *>(&drawn)}) {
        bar->SetToolTipSource(tips);
        EXPECT_EQ(bar->ToolTipOf(3), QStringLiteral("Save Battle"));
        EXPECT_TRUE(bar->ToolTipOf(4).isEmpty());
        EXPECT_TRUE(bar->ToolTipOf(2).isEmpty()); // a separator
        // The tooltip follows the command, not the place.
        bar->SetCommandId(4, 103);
        EXPECT_EQ(bar->ToolTipOf(4), QStringLiteral("Save Battle"));
        const XCRect r = bar->ItemRect(3);
        const QPoint at(r._left + 2, r._top + 2);
        QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
        // A true result means the toolbar handled the help event itself.
        EXPECT_TRUE(QCoreApplication::sendEvent(bar, &help));
    }
}

TEST(XCDrawnToolBar, DisabledButtonIsDrawnGreyed)
{
    EnsureQtApp();
    XCDrawnToolBar bar(Strip(), nullptr);
    ASSERT_TRUE(bar.SetButtons(Ids.data(), static_cast<int>(Ids.size())));
    bar.SetButtonEnabled(3, false);
    EXPECT_FALSE(bar.IsButtonEnabled(3));
    PaperCanvas canvas(bar.sizeHint().width(), bar.sizeHint().height());
    bar.OnPaint(canvas._dc);
    const XCRect plain = bar.ItemRect(4);
    const XCRect greyed = bar.ItemRect(3);
    EXPECT_EQ(canvas.At(plain._left + 5, plain._top + 5), Rgb(70, 0, 0));
    // Tests only that the image's own shade of 50 is gone; the exact grey is left open.
    EXPECT_NE(canvas.At(greyed._left + 5, greyed._top + 5), Rgb(50, 0, 0));
}

TEST(XcWaitCursor, RestoredByHandChangesNothingAtScopeEnd)
{
    EnsureQtApp();
    // A second cursor underneath the wait cursor makes one restore too many visible: it would take
    // this one away.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    {
        XcWaitCursor wait;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        wait.Restore();
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
        // The second call must do nothing, and neither must the destructor at the end of the
        // block.
        wait.Restore();
    }
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Takes off the test's own cursor, so that later tests start without an override.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Xc, PumpingWhileAFlagIsSetWaitsForTheEventThatClearsIt)
{
    EnsureQtApp();
    volatile bool busy = true;
    int handled = 0;
    // Both timers are due at once; the pump may return only after the second has cleared the flag,
    // so both have been counted by then.
    QTimer::singleShot(0, [&] { ++handled; });
    QTimer::singleShot(0, [&] {
        ++handled;
        busy = false;
    });
    XcPumpMessagesWhile(busy);
    EXPECT_FALSE(busy);
    EXPECT_EQ(handled, 2);
    QTimer::singleShot(0, [&] { ++handled; });
    // The plain pump has no flag to wait for and handles what is already due. The lambda refers to
    // locals of this test, so it must run before the test returns.
    XcPumpMessages();
    EXPECT_EQ(handled, 3);
}

class XcFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Named after the running test, so the tests of this class do not share files.
        _folder = fs::temp_directory_path() /
                  ("xc-helpers-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that was broken off may have left.
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }

    fs::path _folder;
};

TEST_F(XcFiles, ReadOnlyIsTheOwnersMissingWriteBitOrAMissingFile)
{
    const fs::path file = _folder / "battle.btl";
    // The file does not exist yet, and a missing file counts as read-only.
    EXPECT_TRUE(XcIsReadOnly(file.string().c_str()));
    // The temporary stream is closed at the end of the statement, so the file is complete for the
    // next check.
    std::ofstream(file) << "x";
    EXPECT_FALSE(XcIsReadOnly(file.string().c_str()));
    // Takes away the owner's write bit alone; that must be enough to change the answer.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_TRUE(XcIsReadOnly(file.string().c_str()));
}

TEST_F(XcFiles, RegistryStringsAreReadByPathFromTheSettings)
{
    EnsureQtApp();
    // An ini file in the test's folder keeps the user's own settings out of it.
    QSettings settings(QString::fromStdString((_folder / "profile.ini").string()),
                       QSettings::IniFormat);
    settings.setValue("Install/Sounds/Folder", "Media/Sounds");
    settings.setValue("Install/Sounds/List", QStringList{"a", "b"});
    settings.setValue(QString(128, 'k') + "/Value", "text");
    char buffer[32];
    ASSERT_TRUE(XcReadRegistryString(settings, "Install/Sounds/Folder", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "Media/Sounds");
    // The value exists but is a list, not a single string, and is refused.
    EXPECT_FALSE(XcReadRegistryString(settings, "Install/Sounds/List", buffer, sizeof buffer));
    EXPECT_FALSE(XcReadRegistryString(settings, "Install/Music/Folder", buffer, sizeof buffer));
    // "Media/Sounds" has 12 characters and needs a 13th place for the terminating null, so a
    // buffer of 12 is one short. The buffer is then left empty instead of holding a shortened
    // text.
    EXPECT_FALSE(XcReadRegistryString(settings, "Install/Sounds/Folder", buffer, 12));
    EXPECT_STREQ(buffer, "");
    const std::string long_part = std::string(128, 'k') + "/Value";
    // The value was stored above, so the refusal comes from the 128 characters of the first path
    // part, not from a missing key.
    EXPECT_FALSE(XcReadRegistryString(settings, long_part.c_str(), buffer, sizeof buffer));
}

TEST(Xc, CreatedObjectsCarryTheirValues)
{
    EnsureQtApp();
    const auto font =
        XcCreateFont("Arial", -16, 0, 0, 0, FW_BOLD, 0, false, false, false, 0, 0, 0, 0);
    EXPECT_EQ(font->Face(), "Arial");
    // The height keeps its sign; it is not turned into a positive size.
    EXPECT_EQ(font->Height(), -16);
    EXPECT_EQ(font->Weight(), FW_BOLD);
    const auto pen = XcCreatePen(PS_DOT, 2, Ink);
    EXPECT_EQ(pen->_style, PS_DOT);
    EXPECT_EQ(pen->_width, 2);
    EXPECT_EQ(pen->_colour, Ink);

    QWidget parent;
    // The parent owns the control and deletes it, so the plain pointer is not deleted here.
    QAbstractButton *check = XcCreateCheckBox(&parent, 1001);
    EXPECT_NE(qobject_cast<QCheckBox *>(check), nullptr);
    // The control id is kept as a dynamic property of the widget, where other code can look it up.
    EXPECT_EQ(check->property("controlId").toInt(), 1001);
    EXPECT_TRUE(check->text().isEmpty());
    EXPECT_EQ(check->parent(), &parent);
    QLineEdit *edit = XcCreateEdit(&parent, 1002, ES_READONLY);
    EXPECT_TRUE(edit->isReadOnly());
    // The parent was never shown, and that does not count as minimized.
    EXPECT_FALSE(XcIsMinimized(&parent));
    EXPECT_FALSE(XcLargeFonts());
}

} // namespace
