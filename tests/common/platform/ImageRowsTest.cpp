// Pictures written band by band of rows: the type by the name, PNG read back pixel for pixel,
// JPEG of the right size, and a picture not completed or not fitting leaves no file.

#include "common/platform/ImageRows.h"

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test a folder named after the process id, so that test processes running side by side
// don't write or delete each other's pictures.
class ImageRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _folder = fs::temp_directory_path() / ("image-rows-" + std::to_string(::getpid()));
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }
    std::string Path(const char *name) const { return (_folder / name).string(); }

    // A picture whose every pixel differs from its neighbours.
    static QImage Pattern(int width, int height)
    {
        // The writer takes rows in this format and refuses RGB888, as a later test shows, so the
        // pattern can be handed over as it is.
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
        return image;
    }

    fs::path _folder;
};

TEST(ImageRows, TheTypeComesFromTheExtension)
{
    EXPECT_EQ(ImageFileTypeOf("snapshot.png"), ImageFileType::Png);
    EXPECT_EQ(ImageFileTypeOf("Saves/A.PNG"), ImageFileType::Png);
    EXPECT_EQ(ImageFileTypeOf("x.jpg"), ImageFileType::Jpeg);
    EXPECT_EQ(ImageFileTypeOf("x.JpEg"), ImageFileType::Jpeg);
    // The last extension alone counts: x.png.tmp is a tmp file, and png without a dot has no
    // extension at all.
    for (const char *name : {"x.bmp", "png", "x.png.tmp", "x.jp", ""})
        EXPECT_FALSE(ImageFileTypeOf(name).has_value()) << name;
}

TEST_F(ImageRowsTest, APngWrittenInBandsReadsBackPixelForPixel)
{
    // A height of 29 doesn't divide evenly by the band of 10, so the last band is a shorter one.
    const QImage picture = Pattern(37, 29);
    XCImageRowWriter writer;
    ASSERT_TRUE(writer.Open(Path("a.png"), ImageFileType::Png, 37, 29));
    // Bands of 10, 10 and 9 rows, the first two taken from the middle of a taller surface.
    QImage surface(37, 14, QImage::Format_RGB32);
    // Each round puts ten picture rows into surface rows 2 to 11. Rows 0, 1, 12 and 13 are never
    // filled, so a writer that ignored the first-row argument would fail the comparison at the
    // end.
    for (int top = 0; top < 20; top += 10) {
        for (int y = 0; y < 10; ++y)
            std::copy_n(picture.constScanLine(top + y), picture.bytesPerLine(),
                        surface.scanLine(2 + y));
        ASSERT_TRUE(writer.WriteRows(surface, 2, 10));
    }
    // The copy is an image of its own, so picture row 20 is its row 0.
    ASSERT_TRUE(writer.WriteRows(picture.copy(0, 20, 37, 9), 0, 9));
    EXPECT_EQ(writer.RowsWritten(), 29);
    // Even with all 29 rows in, the picture isn't under its real name until Finish; a reader never
    // meets a half-written one there.
    EXPECT_FALSE(fs::exists(Path("a.png")));
    ASSERT_TRUE(writer.Finish());
    EXPECT_FALSE(fs::exists(Path("a.png.tmp")));
    // The PNG reader picks its own format, and QImage treats pictures of different formats as
    // unequal, hence the conversion.
    EXPECT_EQ(QImage(QString::fromStdString(Path("a.png"))).convertToFormat(QImage::Format_RGB32),
              picture);
}

TEST_F(ImageRowsTest, AJpegHasTheSizeOfItsRows)
{
    const QImage picture = Pattern(64, 48);
    XCImageRowWriter writer;
    ASSERT_TRUE(writer.Open(Path("b.jpg"), ImageFileType::Jpeg, 64, 48));
    ASSERT_TRUE(writer.WriteRows(picture, 0, 48));
    ASSERT_TRUE(writer.Finish());
    // JPEG loses detail, so the pixels can't be compared; the format and the size are what must
    // hold.
    QImageReader reader(QString::fromStdString(Path("b.jpg")));
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(64, 48));
}

TEST_F(ImageRowsTest, RowsThatDoNotFitAndUnfinishedPicturesLeaveNoFile)
{
    {
        // The block closes the stream, so the text is on disk before a writer opens the same name.
        std::ofstream old(Path("c.png"));
        old << "older";
    }
    const QImage picture = Pattern(20, 10);
    for (ImageFileType type : {ImageFileType::Png, ImageFileType::Jpeg}) {
        XCImageRowWriter writer;
        ASSERT_TRUE(writer.Open(Path("c.png"), type, 20, 10));
        EXPECT_FALSE(writer.WriteRows(Pattern(21, 10), 0, 5)); // too wide
        // Rows 6 to 10 are asked for, but the last row is 9.
        EXPECT_FALSE(writer.WriteRows(picture, 6, 5));         // past its end
        EXPECT_FALSE(writer.WriteRows(picture.convertToFormat(QImage::Format_RGB888), 0, 5));
        // A refused call writes nothing and doesn't spoil the picture: after three of them the
        // first eight rows still go in.
        ASSERT_TRUE(writer.WriteRows(picture, 0, 8));
        // 8 + 3 = 11 rows, one more than the ten announced to Open.
        EXPECT_FALSE(writer.WriteRows(picture, 0, 3)); // more than the picture has left
        EXPECT_FALSE(writer.Finish());                 // two rows missing
    }
    // Abandoned: the temporary goes, the older file stays.
    {
        // Leaving the block destroys the writer without Finish, and that is what must remove the
        // temporary.
        XCImageRowWriter writer;
        ASSERT_TRUE(writer.Open(Path("c.png"), ImageFileType::Png, 20, 10));
        ASSERT_TRUE(writer.WriteRows(picture, 0, 4));
        EXPECT_TRUE(fs::exists(Path("c.png.tmp")));
    }
    EXPECT_FALSE(fs::exists(Path("c.png.tmp")));
    std::ifstream in(Path("c.png"));
    std::string kept;
    in >> kept;
    // Neither the two failed Finish calls nor the abandoned writer may have touched the older
    // file.
    EXPECT_EQ(kept, "older");
    XCImageRowWriter writer;
    // A width of zero is refused, and a missing folder isn't created. After a failed Open the
    // writer has no picture, so rows and Finish are refused as well.
    EXPECT_FALSE(writer.Open(Path("c.png"), ImageFileType::Png, 0, 10));
    EXPECT_FALSE(writer.Open((_folder / "missing" / "d.png").string(), ImageFileType::Png, 4, 4));
    EXPECT_FALSE(writer.WriteRows(picture, 0, 1));
    EXPECT_FALSE(writer.Finish());
}

} // namespace
