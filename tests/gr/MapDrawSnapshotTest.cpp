// The snapshot of the whole map: the size refusal, PNG and JPEG files of the right size, a picture
// equal to what the window draws without labels, texts and the current outline, bands that join
// without a seam, failures that keep an older file, and the view's state as it was.

#include "tests/gr/MapViewKit.h"

#include <QImageReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const char *const TooLarge = "The map is too large for a snapshot at this zoom level! Try again "
                             "after reducing your magnification.";
const char *const WriteError = "Error writing snapshot file.";

std::string Bytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

QImage Picture(const fs::path &path)
{
    return QImage(QString::fromStdString(path.string())).convertToFormat(QImage::Format_RGB32);
}

// A view that records, while it draws its background, whether a snapshot renders and the blink
// phase, and that may clip a 3D hex and paint through the clip as an upper layer would.
class SnapshotView : public TestView
{
public:
    using TestView::TestView;

    void DrawBackground(XCDC *dc, const XCRect &rect) override
    {
        TestView::DrawBackground(dc, rect);
        _seen_snapshot = _seen_snapshot || IsSnapshotting();
        _seen_phase = _seen_phase || BlinkPhase();
        if (_clipped.IsNone()) return;
        ClipHex3D(dc, _clipped._x, _clipped._y);
        dc->FillSolidRect({-5000, -5000, 50000, 50000}, Rgb(10, 200, 30));
        PopClip(dc);
    }

    bool _seen_snapshot = false;
    bool _seen_phase = false;
    HexCoord _clipped;
};

class SnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _home.Enter("snapshot", {}, false);
        fs::create_directories("Saves");
    }
    void TearDown() override
    {
        _view.reset();
        _home.Leave();
    }
    SnapshotView &Open(int width, int height, int level)
    {
        _view = std::make_unique<SnapshotView>(&_map);
        OpenView(*_view, width, height);
        EXPECT_TRUE(_view->SetZoomLevel(level, 0, 0));
        return *_view;
    }
    // No file and no temporary left behind.
    static void ExpectNothingWritten(const fs::path &path)
    {
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    }

    QApplication &_app = TestApplication();
    ProbeHome _home;
    Map _map = FlatMap(12, 9);
    std::unique_ptr<SnapshotView> _view;
};

TEST_F(SnapshotTest, AMapTooLargeAtTheLevelIsRefusedAndFitsAtALowerOne)
{
    _map = FlatMap(300, 200);
    SnapshotView &view = Open(300, 200, 4);
    ASSERT_EQ(view.MapPixelWidth(), 33411);
    ASSERT_EQ(view.MapPixelHeight(), 12960);
    EXPECT_EQ(view.SaveSnapshot("Saves/large.png"), TooLarge);
    ExpectNothingWritten("Saves/large.png");
    EXPECT_FALSE(view.IsSnapshotting());
    ASSERT_TRUE(view.SetZoomLevel(1, 0, 0));
    EXPECT_EQ(view.SaveSnapshot("Saves/large.png"), "");
    QImageReader header(QStringLiteral("Saves/large.png"));
    EXPECT_EQ(header.format(), QByteArray("png"));
    EXPECT_EQ(header.size(), QSize(7826, 6045));
    EXPECT_FALSE(fs::exists("Saves/large.png.tmp"));
}

// What the snapshot holds is what the window shows of a map that fits it, drawn without labels,
// hex texts, the hex message and the current outline; in bands of any height alike.
TEST_F(SnapshotTest, ThePictureIsTheBackgroundWithoutLabelsTextsOrCurrentOutline)
{
    _map.SetElevationLevel(3, 3, 2);
    _map.SetElevationLevel(4, 3, 1);
    _map.SetElevationLevel(8, 6, 3);
    _map.Labels().Append(MapLabel(2.5, 2.5, 2, 1, "Hill", 1));
    _map.Labels().Append(MapLabel(6.5, 4.5, 1, 0, "Mill", 4));
    for (int level : {0, 1, 2, 3}) {
        SCOPED_TRACE(level);
        SnapshotView &view = Open(1000, 700, level);
        view.ToggleOutlines();
        view.ToggleContours();
        view.ToggleCoordinates();
        view.SetLabels(true, true);
        view.SetHexMessage("Range: 2", 5, 5);
        view.SetCurrentHex(4, 4);
        ASSERT_EQ(view.SaveSnapshot("Saves/whole.png"), "");
        ASSERT_EQ(view.SaveSnapshotInBands("Saves/bands.png", 7), "");
        const QImage whole = Picture("Saves/whole.png");
        ASSERT_EQ(whole.size(), QSize(view.MapPixelWidth(), view.MapPixelHeight()));
        EXPECT_EQ(Picture("Saves/bands.png"), whole);

        SnapshotView plain(&_map);
        OpenView(plain, 1000, 700);
        ASSERT_TRUE(plain.SetZoomLevel(level, 0, 0));
        plain.ToggleOutlines();
        plain.ToggleContours();
        plain.SetCurrentHex(-1, -1);
        // From a black buffer, as every band of the snapshot starts: what the background leaves
        // undrawn (between the map's staggered edges) holds what was drawn there before.
        plain.Dc()->FillSolidRect({0, 0, 1000, 700}, BlackColour);
        plain.RedrawAll();
        const QImage shown = plain.Client().copy(0, 0, whole.width(), whole.height());
        EXPECT_EQ(whole, shown);
        // And the window's own drawing of the overlays differs from it.
        EXPECT_NE(view.Client().copy(0, 0, whole.width(), whole.height()), whole);
    }
}

TEST_F(SnapshotTest, ARenderingSetsTheFlagHidesTheOutlineAndPutsThePhaseBack)
{
    SnapshotView &view = Open(400, 320, 1);
    for (bool phase : {true, false}) {
        SCOPED_TRACE(phase);
        if (view.BlinkPhase() != phase) view.OnBlinkTimer();
        view._seen_snapshot = false;
        view._seen_phase = false;
        ASSERT_EQ(view.SaveSnapshot("Saves/phase.png"), "");
        EXPECT_TRUE(view._seen_snapshot);
        EXPECT_FALSE(view._seen_phase);
        EXPECT_EQ(view.BlinkPhase(), phase);
        EXPECT_FALSE(view.IsSnapshotting());
        // A failure puts it back too.
        ASSERT_EQ(view.SaveSnapshot("Saves/phase.gif"), WriteError);
        EXPECT_EQ(view.BlinkPhase(), phase);
        EXPECT_FALSE(view.IsSnapshotting());
    }
    // With blinking off the outline stays shown after a snapshot.
    view.ToggleBlink();
    ASSERT_EQ(view.SaveSnapshot("Saves/phase.png"), "");
    EXPECT_TRUE(view.BlinkPhase());
}

TEST_F(SnapshotTest, AJpegNameWritesAJpegOfTheSameSize)
{
    SnapshotView &view = Open(400, 320, 1);
    ASSERT_EQ(view.SaveSnapshot("Saves/shot.png"), "");
    const QImage png = Picture("Saves/shot.png");
    for (const char *name : {"Saves/shot.jpg", "Saves/shot.JPEG"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(view.SaveSnapshot(name), "");
        QImageReader reader(QString::fromLatin1(name));
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        const QImage jpeg = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(jpeg.size(), png.size());
        // Lossy, but near: the middle of a hex keeps its colour within a few steps.
        const QPoint c = view.HexCentre(5, 4);
        EXPECT_NEAR(qGreen(jpeg.pixel(c)), qGreen(png.pixel(c)), 12);
        EXPECT_NEAR(qRed(jpeg.pixel(c)), qRed(png.pixel(c)), 12);
    }
}

TEST_F(SnapshotTest, AFailedWriteKeepsTheOlderFile)
{
    SnapshotView &view = Open(400, 320, 1);
    {
        std::ofstream old("Saves/kept.png", std::ios::binary);
        old << "an older snapshot";
    }
    // The file is written beside its name first: a folder in that place stops it.
    fs::create_directory("Saves/kept.png.tmp");
    EXPECT_EQ(view.SaveSnapshot("Saves/kept.png"), WriteError);
    EXPECT_EQ(Bytes("Saves/kept.png"), "an older snapshot");
    EXPECT_EQ(view.SaveSnapshot("Missing/shot.png"), WriteError);
    ExpectNothingWritten("Missing/shot.png");
    // A type the snapshot cannot write.
    EXPECT_EQ(view.SaveSnapshot("Saves/shot.bmp"), WriteError);
    ExpectNothingWritten("Saves/shot.bmp");
    EXPECT_EQ(view.SaveSnapshot("Saves/png"), WriteError);
    ExpectNothingWritten("Saves/png");
}

// While a snapshot renders, the clip regions of the upper layers count the picture's own pixels,
// band after band.
TEST_F(SnapshotTest, ClipsCountThePicturesOwnPixels)
{
    _map = FlatMap(10, 10);
    _map.SetElevationLevel(4, 6, 3);
    SnapshotView &view = Open(300, 200, 3);
    view.SetPositionX(3);
    view.SetPositionY(4); // a view origin the picture must not take
    view._clipped = HexCoord(4, 5);
    ASSERT_EQ(view.SaveSnapshotInBands("Saves/clip.png", 13), "");
    const QImage picture = Picture("Saves/clip.png");
    const QRgb filled = qRgb(10, 200, 30);
    const QPoint c = view.HexCentre(4, 5);
    const int p = view.ColumnPitch();
    const int q = view.QuarterWidth();
    const int rh = view.RowHeight();
    EXPECT_EQ(picture.pixel(c), filled);
    EXPECT_EQ(picture.pixel(c.x() + q - p, c.y() - rh), filled);
    EXPECT_NE(picture.pixel(c.x() + q - p - 1, c.y()), filled);
    EXPECT_NE(picture.pixel(c.x(), c.y() - rh - 1), filled);
    const QPoint front = view.HexCentre(4, 6);
    EXPECT_NE(picture.pixel(front), filled);
}

} // namespace
