/*
 * Builds BMP files in memory, feeds them to the readers and checks both what is accepted and what
 * is refused. MakeBmp turns a BmpSpec into bytes; a test bends one or more fields and passes the
 * bytes to Dib through a stream, and in several tests to FindBmpRows in memory as well, so that
 * the two agree. The pixel bytes follow one formula, which RowByte repeats, so a test can tell
 * where a reader started. Later tests carry pixels between Dib and XCDeviceBitmap, calling
 * EnsureQtApp first, and convert colours through palettes. The DibFiles tests write real files in
 * a folder of their own and compare the mapped rows with the read ones.
 */
#include "common/vulm/lib/Dib.h"

#include "common/vulm/lib/Xc.h"
#include "tests/common/platform/QtTestApp.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A Dib that became copyable would stop the build here, before a test could run.
static_assert(!std::is_copy_constructible_v<Dib>);
static_assert(!std::is_copy_assignable_v<Dib>);

// The parts of a BMP file a test may bend; the rest follows from them.
struct BmpSpec
{
    // The defaults make a file the readers accept: 3 pixels of 8 bits pad to 4 bytes, so the rows
    // take 8 bytes, start at 14 + 40 + 256 * 4 = 1078 and end the file at 1086.
    int _width = 3;
    int _height = 2;
    int _bits = 8;
    // Zero stands for the full table of the depth, 256 entries at 8 bits.
    std::uint32_t _clr_used = 0;
    std::uint16_t _type = 0x4D42;
    std::uint32_t _header_size = 40;
    std::uint16_t _planes = 1;
    std::uint32_t _compression = 0;
    int _gap = 0;            // bytes between the table and the rows
    long long _offset = -1;  // -1: where the rows really start
    int _table_entries = -1; // -1: as many as the reader takes
    int _cut = 0;            // bytes missing at the end
};

// Appends the lowest byte first, as BMP fields are stored: 0x4D42 in two bytes becomes 42 4D, the
// letters BM. Signed fields are cast to 32 bits before the call, so a height of -2 is written as
// FE FF FF FF.
void Put(std::string &out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string MakeBmp(const BmpSpec &s)
{
    // Only 1, 4 and 8 bits carry a table here; 24 bits, and the refused 16 and 32, get none.
    const int full = s._bits == 1 ? 2 : s._bits == 4 ? 16 : s._bits == 8 ? 256 : 0;
    // A stated count above the full table falls back to the full one: 300 at 8 bits writes 256
    // entries, and 5 at 24 bits writes none, since 5 is more than 0.
    const int colours = s._table_entries >= 0 ? s._table_entries
                        : (s._clr_used == 0 || s._clr_used > static_cast<std::uint32_t>(full))
                            ? full
                            : static_cast<int>(s._clr_used);
    // Rounds the bits of a row up to whole groups of 32: 3 * 8 = 24, plus 31 is 55, divided by 32
    // is 1, times 4 is 4 bytes. The 64-bit type keeps the product with a height of 0x7FFFFFFF from
    // overflowing.
    const long long row = (static_cast<long long>(s._width) * s._bits + 31) / 32 * 4;
    // A size that is not positive, or rows of a mebibyte or more, get no pixel bytes. The header
    // still states the size, so the huge cases cost no memory.
    const long long rows =
        s._width > 0 && s._height > 0 && row * s._height < (1 << 20) ? row * s._height : 0;
    // An explicit offset changes only what the header says, here and in the file size; the rows
    // are still written right after the table and the gap.
    const long long offset = s._offset >= 0 ? s._offset : 14 + 40 + 4LL * colours + s._gap;
    std::string out;
    Put(out, s._type, 2);
    Put(out, static_cast<std::uint64_t>(offset + rows), 4);
    Put(out, 0, 4);
    Put(out, static_cast<std::uint64_t>(offset), 4);
    Put(out, s._header_size, 4);
    Put(out, static_cast<std::uint32_t>(s._width), 4);
    Put(out, static_cast<std::uint32_t>(s._height), 4);
    Put(out, s._planes, 2);
    Put(out, static_cast<std::uint16_t>(s._bits), 2);
    Put(out, s._compression, 4);
    Put(out, static_cast<std::uint64_t>(rows), 4);
    Put(out, 0, 8);
    Put(out, s._clr_used, 4);
    Put(out, 0, 4);
    // Keeping the factor below 80 stops one colour byte from carrying into the next: the largest,
    // 79 * 3 = 237, still fits in a byte.
    for (int i = 0; i < colours; ++i)
        Put(out, 0x00010203u * static_cast<std::uint32_t>(i % 80), 4);
    // The filler differs from the first row byte, 1, so a reader that starts in the gap is found
    // out.
    out.append(static_cast<size_t>(s._gap), '\x77');
    for (long long i = 0; i < rows; ++i)
        out.push_back(static_cast<char>(i * 7 + 1));
    // The cut must not exceed the file's length, or the unsigned subtraction would wrap round.
    out.resize(out.size() - static_cast<size_t>(s._cut));
    return out;
}

// The byte i of the rows MakeBmp writes.
unsigned char RowByte(long long i)
{
    // Neighbouring bytes differ (1, 8, 15, ...) and a value returns only after 256 bytes, so a
    // start that is off by a few bytes gives another value.
    return static_cast<unsigned char>(i * 7 + 1);
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
struct RefusalCase
{
    const char *_name;
    BmpSpec _spec;
};

// Starts from the readable defaults, so each table line states only what departs from them. A
// lambda passed here must capture nothing, or it would not convert to the function pointer.
BmpSpec With(void (*change)(BmpSpec &))
{
    BmpSpec s;
    change(s);
    return s;
}

const std::array RefusalCases = {
    RefusalCase{"NotBm", With([](BmpSpec &s) { s._type = 0x4D43; })},
    RefusalCase{"LongerInfoHeader", With([](BmpSpec &s) { s._header_size = 108; })},
    RefusalCase{"TwoPlanes", With([](BmpSpec &s) { s._planes = 2; })},
    RefusalCase{"Compressed", With([](BmpSpec &s) { s._compression = 1; })},
    RefusalCase{"SixteenBits", With([](BmpSpec &s) { s._bits = 16; })},
    RefusalCase{"ThirtyTwoBits", With([](BmpSpec &s) { s._bits = 32; })},
    RefusalCase{"ZeroWidth", With([](BmpSpec &s) { s._width = 0; })},
    RefusalCase{"NegativeWidth", With([](BmpSpec &s) { s._width = -3; })},
    RefusalCase{"TopDownRows", With([](BmpSpec &s) { s._height = -2; })},
    RefusalCase{"WiderThanTheLimit", With([](BmpSpec &s) { s._width = 32768; })},
    RefusalCase{"OverOneGibibyte", With([](BmpSpec &s) {
                    // A row of 32767 pixels pads to 98304 bytes, and 16384 of them make
                    // 1610612736: more than 2^30, though the width is below the refused 32768 and
                    // the total still fits a signed 32-bit int.
                    s._bits = 24;
                    s._width = 32767;
                    s._height = 16384;
                })},
    RefusalCase{"HugeHeightOverflowingInt", With([](BmpSpec &s) { s._height = 0x7FFFFFFF; })},
    RefusalCase{"RowsCutShort", With([](BmpSpec &s) { s._cut = 1; })},
    RefusalCase{"TableCutShort", With([](BmpSpec &s) { s._cut = 8 + 100; })},
    RefusalCase{"OffsetInsideTheFileHeader", With([](BmpSpec &s) { s._offset = 5; })},
    RefusalCase{"OffsetPastTheEnd", With([](BmpSpec &s) { s._offset = 0x7FFFFFF0; })},
};

using DibRefusalTest = ::testing::TestWithParam<RefusalCase>;

// Where the rows of a file held in memory lie, as FindBmpRows finds them; null when refused.
const unsigned char *RowsInMemory(const std::string &file)
{
    // The pointer returned leads into the string's own buffer, so the caller must keep the string
    // alive and unchanged while using it; a temporary would leave it dangling.
    BmpRows rows;
    const auto *bytes = reinterpret_cast<const unsigned char *>(file.data());
    return FindBmpRows(bytes, file.size(), rows) ? rows._bits : nullptr;
}

TEST_P(DibRefusalTest, RefusesAndStaysEmpty)
{
    const std::string file = MakeBmp(GetParam()._spec);
    std::istringstream in(file);
    Dib dib;
    EXPECT_FALSE(dib.ReadData(in));
    EXPECT_TRUE(dib.IsEmpty());
    // The file held in memory is refused alike.
    EXPECT_EQ(RowsInMemory(file), nullptr);
}

// Names each run after its case, so a failure reads as
// Dib/DibRefusalTest.RefusesAndStaysEmpty/TopDownRows instead of ending in a number.
INSTANTIATE_TEST_SUITE_P(Dib, DibRefusalTest, ::testing::ValuesIn(RefusalCases),
                         [](const auto &info) { return std::string(info.param._name); });

// The second file has a whole header and table and lacks only its last row byte. Its width of 7
// differs from the first file's 3, so a reader that took over the new size before it had all the
// rows would show here.
TEST(Dib, FailedReadKeepsThePictureItHad)
{
    std::istringstream good(MakeBmp(BmpSpec{}));
    Dib dib(good);
    ASSERT_FALSE(dib.IsEmpty());
    BmpSpec cut;
    cut._width = 7;
    cut._cut = 1;
    std::istringstream bad(MakeBmp(cut));
    EXPECT_FALSE(dib.ReadData(bad));
    EXPECT_EQ(dib.Width(), 3);
    EXPECT_EQ(dib.Bits()[0], RowByte(0));
}

// Worked by hand: 33 bits need 5 bytes and pad to 8, 5 * 24 = 120 bits need 15 and pad to 16, and
// 9 * 4 = 36 bits need 5 and pad to 8. A colour count goes up to the next depth that holds it, so
// 17 takes 8 bits; 0 and counts above 256 take 24 bits.
TEST(Dib, RowLengthsArePaddedToFourBytes)
{
    EXPECT_EQ(BmpRowBytes(3, 8), 4);
    EXPECT_EQ(BmpRowBytes(33, 1), 8);
    EXPECT_EQ(BmpRowBytes(5, 24), 16);
    EXPECT_EQ(BmpRowBytes(9, 4), 8);
    EXPECT_EQ(BmpBitsForColors(0), 24);
    EXPECT_EQ(BmpBitsForColors(2), 1);
    EXPECT_EQ(BmpBitsForColors(16), 4);
    EXPECT_EQ(BmpBitsForColors(17), 8);
    EXPECT_EQ(BmpBitsForColors(257), 24);
}

struct TableCase
{
    const char *_name;
    int _bits;
    std::uint32_t _clr_used;
    int _colours;
};

// Each line gives the depth, the count the header states and the count the reader must settle on.
// MakeBmp applies the same rule when it writes the table, so the rows begin where the expected
// count puts them.
const std::array TableCases = {
    TableCase{"TrueColourHasNoTable", 24, 5, 0},
    TableCase{"UnsetCountTakesTheFullTable", 8, 0, 256},
    TableCase{"OversizeCountTakesTheFullTable", 8, 300, 256},
    TableCase{"ShortTable", 8, 16, 16},
    TableCase{"TwoColours", 1, 0, 2},
};

using DibTableTest = ::testing::TestWithParam<TableCase>;

// The first and last row bytes together pin both ends of the rows. A table read one entry too long
// would move the start by 4 bytes and give 4 * 7 + 1 = 29 instead of 1.
TEST_P(DibTableTest, ReadsTheTableLength)
{
    BmpSpec s;
    s._bits = GetParam()._bits;
    s._clr_used = GetParam()._clr_used;
    const std::string file = MakeBmp(s);
    std::istringstream in(file);
    Dib dib;
    ASSERT_TRUE(dib.ReadData(in));
    EXPECT_EQ(dib.Colors(), GetParam()._colours);
    EXPECT_EQ(dib.Bits()[0], RowByte(0));
    EXPECT_EQ(dib.Bits()[dib.RowBytes() * 2 - 1], RowByte(dib.RowBytes() * 2 - 1));
    // Held in memory, its rows are found after the same table.
    const unsigned char *rows = RowsInMemory(file);
    ASSERT_NE(rows, nullptr);
    // Two headers of 14 and 40 bytes and 4 bytes for each colour come first: 16 colours put the
    // rows at byte 118.
    EXPECT_EQ(rows - reinterpret_cast<const unsigned char *>(file.data()),
              14 + 40 + 4 * GetParam()._colours);
}

INSTANTIATE_TEST_SUITE_P(Dib, DibTableTest, ::testing::ValuesIn(TableCases),
                         [](const auto &info) { return std::string(info.param._name); });

// With a gap of 6 the header points to byte 1084, and a reader that went straight on after the
// table would see the filler 0x77 instead of 1.
TEST(Dib, SkipsTheGapBeforeTheRowsAndReadsRowsAfterTheTableForOffsetZero)
{
    BmpSpec gap;
    gap._gap = 6;
    const std::string gap_file = MakeBmp(gap);
    std::istringstream with_gap(gap_file);
    Dib a(with_gap);
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_EQ(a.Bits()[0], RowByte(0));
    ASSERT_NE(RowsInMemory(gap_file), nullptr);
    EXPECT_EQ(RowsInMemory(gap_file)[0], RowByte(0));

    // Here the header says 0 while the rows lie at byte 1078, right after the table. Both readers
    // must take 0 as "after the table", not as the start of the file.
    BmpSpec zero;
    zero._offset = 0;
    const std::string zero_file = MakeBmp(zero);
    std::istringstream with_zero(zero_file);
    Dib b(with_zero);
    ASSERT_FALSE(b.IsEmpty());
    EXPECT_EQ(b.Bits()[1], RowByte(1));
    ASSERT_NE(RowsInMemory(zero_file), nullptr);
    EXPECT_EQ(RowsInMemory(zero_file)[1], RowByte(1));
}

class DibDepthTest : public ::testing::TestWithParam<int>
{};

// Runs once for each colour count; 0 asks for 24 bits and no table. The rows of 5 pixels take 4,
// 4, 8 and 16 bytes for 2, 16, 256 and 0 colours.
TEST_P(DibDepthTest, WritesAndReadsBackEveryByte)
{
    const int colours = GetParam();
    Dib dib(5, 3, colours);
    ASSERT_FALSE(dib.IsEmpty());
    for (int i = 0; i < dib.Colors(); ++i)
        dib.SetColor(i, 0x00102030u + static_cast<std::uint32_t>(i));
    const long long bytes = dib.RowBytes() * dib.Height();
    // Fills whole rows, padding included, so the comparison at the end also requires the padding
    // bytes to survive the trip.
    for (long long i = 0; i < bytes; ++i)
        dib.Bits()[i] = static_cast<unsigned char>(i * 13 + 5);
    std::stringstream file;
    ASSERT_TRUE(dib.WriteData(file));
    // With 2 colours this is 14 + 40 + 8 + 12 = 74 bytes; with none it is 54 + 48 = 102.
    EXPECT_EQ(file.str().size(), static_cast<size_t>(14 + 40 + 4 * dib.Colors() + bytes));

    Dib back(file);
    ASSERT_FALSE(back.IsEmpty());
    EXPECT_EQ(back.Width(), 5);
    EXPECT_EQ(back.Height(), 3);
    EXPECT_EQ(back.BitCount(), BmpBitsForColors(colours));
    // Stops the test when the counts differ, as the loop below compares entry by entry up to the
    // first picture's count.
    ASSERT_EQ(back.Colors(), dib.Colors());
    for (int i = 0; i < dib.Colors(); ++i)
        EXPECT_EQ(back.GetColor(i), 0x00102030u + static_cast<std::uint32_t>(i));
    EXPECT_EQ(std::memcmp(back.Bits(), dib.Bits(), static_cast<size_t>(bytes)), 0);
}

INSTANTIATE_TEST_SUITE_P(Dib, DibDepthTest, ::testing::Values(2, 16, 256, 0),
                         [](const auto &info) { return "Colours" + std::to_string(info.param); });

// Indices 16 and -1 lie just outside the 16 entries: setting them must leave entry 15 alone, and
// getting them gives 0.
TEST(Dib, ColourTableAccessStaysInRange)
{
    Dib dib(2, 2, 16);
    dib.SetColor(15, 0x00ABCDEF);
    dib.SetColor(16, 0x00111111);
    dib.SetColor(-1, 0x00111111);
    EXPECT_EQ(dib.GetColor(15), 0x00ABCDEFu);
    EXPECT_EQ(dib.GetColor(16), 0u);
    EXPECT_EQ(dib.GetColor(-1), 0u);
    // A side of 0 or of 40000 gives an empty picture. The second would need only 40000 * 8 =
    // 320000 bytes, so it is the length of the side that is refused, not the total.
    EXPECT_TRUE(Dib(0, 2, 16).IsEmpty());
    EXPECT_TRUE(Dib(2, 40000, 0).IsEmpty());
}

// At 4 bits a byte holds two pixels, the left one in the high half: 0x10 is index 1 and then 0,
// while 0x02 is index 0 and then 2. Entry 0 is not set here and has to come out black.
TEST(Dib, RowsAreStoredBottomUp)
{
    EnsureQtApp();
    Dib dib(3, 2, 16);
    dib.SetColor(1, 0x00FF0000); // red
    dib.SetColor(2, 0x000000FF); // blue
    // The first stored row is the bottom one: its first pixel is the picture's (0, 1).
    dib.Bits()[0] = 0x10;
    dib.Bits()[dib.RowBytes()] = 0x02;
    XCDeviceBitmap bitmap;
    ASSERT_TRUE(XcCreate(bitmap, dib, nullptr));
    EXPECT_EQ(FromPixel(bitmap.Image().pixel(0, 1)), Rgb(255, 0, 0));
    EXPECT_EQ(FromPixel(bitmap.Image().pixel(1, 0)), Rgb(0, 0, 255));
    EXPECT_EQ(FromPixel(bitmap.Image().pixel(0, 0)), BlackColour);
}

// The two pixels sit in opposite corners and their red, green and blue all differ, so swapped
// channels or flipped rows would both show after the trip through the file.
TEST(Dib, TrueColourSurfaceIsTakenAsTwentyFourBits)
{
    EnsureQtApp();
    XCDeviceBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(3, 2, false));
    bitmap.Image().setPixel(0, 0, ToPixel(Rgb(1, 2, 3)));
    bitmap.Image().setPixel(2, 1, ToPixel(Rgb(250, 128, 7)));
    const Dib dib(bitmap, nullptr);
    ASSERT_EQ(dib.BitCount(), 24);
    std::stringstream file;
    ASSERT_TRUE(dib.WriteData(file));
    // Byte 28 holds the bit count: the file header takes 14 bytes, and the size, width, height and
    // planes before it take 4 + 4 + 4 + 2.
    EXPECT_EQ(static_cast<unsigned char>(file.str()[28]), 24);
    Dib back(file);
    XCDeviceBitmap again;
    ASSERT_TRUE(XcCreate(again, back, nullptr));
    EXPECT_EQ(FromPixel(again.Image().pixel(0, 0)), Rgb(1, 2, 3));
    EXPECT_EQ(FromPixel(again.Image().pixel(2, 1)), Rgb(250, 128, 7));
}

// Without a palette, a monochrome surface gives 1 bit a pixel and a table whose entry 1 is white.
// With a palette of three colours, a colour surface gives 4 bits and the palette's colours as its
// table.
TEST(Dib, MonochromeAndPaletteSurfacesTakeTables)
{
    EnsureQtApp();
    XCDeviceBitmap mask;
    ASSERT_TRUE(mask.Create(9, 1, true));
    mask.Image().setPixel(8, 0, 0xFFFFFFFFu);
    const Dib one_bit(mask, nullptr);
    EXPECT_EQ(one_bit.BitCount(), 1);
    EXPECT_EQ(one_bit.GetColor(1), 0x00FFFFFFu);
    EXPECT_EQ(one_bit.Bits()[1], 0x80); // the ninth pixel is the first bit of the second byte

    XCDeviceBitmap picture;
    ASSERT_TRUE(picture.Create(2, 1, false));
    // Green is entry 2 of the palette below, and the second pixel is the low half of the first
    // byte, hence 0x02.
    picture.Image().setPixel(1, 0, ToPixel(Rgb(0, 255, 0)));
    const XCPalette palette({{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}});
    const Dib four_bit(picture, &palette);
    EXPECT_EQ(four_bit.BitCount(), 4);
    EXPECT_EQ(four_bit.GetColor(2), 0x0000FF00u);
    EXPECT_EQ(four_bit.Bits()[0], 0x02);
}

TEST(Dib, PaletteIndicesGoBackToTheColoursThePaletteHolds)
{
    Dib dib(2, 2, 16);
    dib.SetColor(0, 0x00FF0000); // red
    dib.SetColor(1, 0x0000FF00); // green
    dib.SetColor(2, 0x000000FF); // blue, not in the palette
    // The palette holds red and green in the other order than the table, so a conversion that only
    // kept positions would bring entry 0 back as green. Red must be looked up and found at 1,
    // green at 0.
    const XCPalette palette({{0, 255, 0, 0}, {255, 0, 0, 0}});
    ASSERT_TRUE(dib.ToPaletteIndices(palette));
    EXPECT_EQ(dib.PaletteIndices(), 1);
    // The picture is already in index mode, so a second conversion is refused; the way back
    // likewise works only once.
    EXPECT_FALSE(dib.ToPaletteIndices(palette));
    ASSERT_TRUE(dib.ToRgbColors(palette));
    EXPECT_FALSE(dib.ToRgbColors(palette));
    EXPECT_EQ(dib.GetColor(0), 0x00FF0000u);
    EXPECT_EQ(dib.GetColor(1), 0x0000FF00u);
    // Blue kept index 2, past the palette's end: it became entry 0.
    EXPECT_EQ(dib.GetColor(2), 0x0000FF00u);
}

TEST(Dib, IndexModeTransfersTakeColoursFromThePalette)
{
    EnsureQtApp();
    Dib dib(1, 1, 2);
    dib.SetColor(1, 0x00FF0000);
    // The top bit is the only pixel, so it uses entry 1, red, which the first palette holds at
    // index 1.
    dib.Bits()[0] = 0x80;
    const XCPalette palette({{0, 0, 9, 0}, {255, 0, 0, 0}, {0, 0, 200, 0}});
    ASSERT_TRUE(dib.ToPaletteIndices(palette));
    // Entry 1 of this palette is grey, not red. In index mode the colour is looked up in the
    // palette given at the transfer, so the pixel turns out grey.
    const XCPalette other({{0, 0, 9, 0}, {7, 7, 7, 0}});
    XCDeviceBitmap bitmap;
    ASSERT_TRUE(XcCreate(bitmap, dib, &other));
    EXPECT_EQ(FromPixel(bitmap.Image().pixel(0, 0)), Rgb(7, 7, 7));
}

// A table of 16 gives a palette of 16, with red taken from the third byte of the colour (0x12) and
// blue from the lowest (0x56). A picture without a table still gives an object, but one that
// reports no palette.
TEST(Dib, PalettesComeFromTheHeaderBlock)
{
    Dib sixteen(2, 2, 16);
    sixteen.SetColor(15, 0x00123456);
    const auto palette = XcDibPalette(sixteen, 0);
    ASSERT_TRUE(palette->HasPalette());
    EXPECT_EQ(palette->EntryCount(), 16);
    EXPECT_EQ(palette->Entry(15)._red, 0x12);
    EXPECT_EQ(palette->Entry(15)._blue, 0x56);
    EXPECT_FALSE(XcDibPalette(Dib(2, 2, 0), 0)->HasPalette());

    // The header states 300 colours, yet the palette gets the 256 that an 8-bit picture can hold.
    BmpSpec oversize;
    oversize._clr_used = 300;
    std::istringstream in(MakeBmp(oversize));
    const Dib eight(in);
    ASSERT_FALSE(eight.IsEmpty());
    EXPECT_EQ(XcDibPalette(eight, 0)->EntryCount(), 256);
}

class DibFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name in the path keeps tests that run at the same time out of each other's
        // folder.
        _folder = fs::temp_directory_path() /
                  ("xc-dib-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that ended before TearDown may have left.
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }

    fs::path _folder;
};

// No .tmp file may stay beside the picture after a write that succeeded. Rows are 4 bytes long
// here, so byte 5 is the second pixel of the second stored row.
TEST_F(DibFiles, WritesAFileThatReadsBack)
{
    Dib dib(4, 4, 256);
    dib.SetColor(200, 0x00AA5500);
    dib.Bits()[5] = 200;
    const std::string path = (_folder / "picture.bmp").string();
    ASSERT_TRUE(dib.WriteFile(path.c_str()));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    const Dib back(path.c_str());
    ASSERT_FALSE(back.IsEmpty());
    EXPECT_EQ(back.GetColor(200), 0x00AA5500u);
    EXPECT_EQ(back.Bits()[5], 200);
}

// At 24 bits, rows of 5 pixels take 16 bytes, so the three rows make 48. The checks build on each
// other: the file is mapped, released, removed and still read through the same mapping.
TEST_F(DibFiles, AMappedFileShowsTheRowsTheReaderReads)
{
    Dib dib(5, 3, 0);
    for (int i = 0; i < 3 * dib.RowBytes(); ++i)
        dib.Bits()[i] = static_cast<unsigned char>(i * 11 + 3);
    const std::string path = (_folder / "mapped.bmp").string();
    ASSERT_TRUE(dib.WriteFile(path.c_str()));
    MappedBmp mapped;
    ASSERT_TRUE(mapped.Open(path));
    EXPECT_EQ(mapped.Rows()._width, 5);
    EXPECT_EQ(mapped.Rows()._height, 3);
    EXPECT_EQ(mapped.Rows()._bit_count, 24);
    const Dib read(path.c_str());
    EXPECT_EQ(std::memcmp(mapped.Rows()._bits, read.Bits(), 3 * read.RowBytes()), 0);
    // Its pages given back, they are read from the file again; the mapping holds the file even
    // once it is removed.
    const unsigned char *bits = mapped.Rows()._bits;
    mapped.Release();
    fs::remove(path);
    ASSERT_TRUE(mapped.IsOpen());
    // Release must leave the address as it was, since callers may hold pointers into the rows.
    ASSERT_EQ(mapped.Rows()._bits, bits);
    EXPECT_EQ(std::memcmp(mapped.Rows()._bits, read.Bits(), 3 * read.RowBytes()), 0);
    // Read copies the same bytes from the file, from any place in the rows to their end, and
    // nothing from outside them.
    const auto total = static_cast<std::size_t>(3 * read.RowBytes());
    // Starts at 0, 7 and 47: the whole of the rows, a place inside a row, and the last byte alone.
    for (std::size_t from : {std::size_t{0}, std::size_t{7}, total - 1}) {
        std::vector<unsigned char> copy(total - from, 0xEE);
        ASSERT_TRUE(mapped.Read(bits + from, copy.size(), copy.data())) << from;
        EXPECT_EQ(std::memcmp(copy.data(), read.Bits() + from, copy.size()), 0) << from;
    }
    // One byte more than the rows hold, and then a start beyond their end: both must be refused.
    std::vector<unsigned char> beyond(total + 1);
    EXPECT_FALSE(mapped.Read(bits, beyond.size(), beyond.data()));
    EXPECT_FALSE(mapped.Read(bits + total + 1, 1, beyond.data()));
    // A file cut short after it was mapped: its lost rows read as a failure (through the
    // mapping they would stop the program).
    {
        ASSERT_TRUE(dib.WriteFile(path.c_str()));
        MappedBmp cut_later;
        ASSERT_TRUE(cut_later.Open(path));
        // Takes off the last 16 bytes, one row, while the mapping is open: a read of all 48 must
        // fail, and one of the first 32 must still work.
        fs::resize_file(path, fs::file_size(path) - static_cast<std::uintmax_t>(dib.RowBytes()));
        std::vector<unsigned char> rows(total);
        EXPECT_FALSE(cut_later.Read(cut_later.Rows()._bits, rows.size(), rows.data()));
        EXPECT_TRUE(cut_later.Read(cut_later.Rows()._bits, total - dib.RowBytes(), rows.data()));
        fs::remove(path);
    }
    // A missing file, and a file the reader refuses, map nothing.
    MappedBmp none;
    EXPECT_FALSE(none.Open((_folder / "none.bmp").string()));
    EXPECT_FALSE(none.IsOpen());
    const std::string cut = (_folder / "cut.bmp").string();
    BmpSpec short_rows;
    short_rows._cut = 1;
    // The temporary stream closes at the end of this statement, so the file is complete when Open
    // looks at it.
    std::ofstream(cut, std::ios::binary) << MakeBmp(short_rows);
    EXPECT_FALSE(none.Open(cut));
    EXPECT_FALSE(none.IsOpen());
}

// WriteFile does not create missing folders, and an empty picture must fail without leaving a file
// behind.
TEST_F(DibFiles, MissingFileAndFolderGiveEmptyPictureAndFailedWrite)
{
    const std::string missing = (_folder / "none.bmp").string();
    EXPECT_TRUE(Dib(missing.c_str()).IsEmpty());
    const std::string nowhere = (_folder / "no" / "such.bmp").string();
    EXPECT_FALSE(Dib(2, 2, 0).WriteFile(nowhere.c_str()));
    EXPECT_FALSE(Dib().WriteFile((_folder / "empty.bmp").string().c_str()));
    EXPECT_FALSE(fs::exists(_folder / "empty.bmp"));
}

} // namespace
