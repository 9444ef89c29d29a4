/*
 * Runs a modal splash dialog against a real sound player opened on a null device, so that its ways
 * of closing, its log and its painted pixels can be checked without audio hardware. The fixture
 * lays out a folder per test with a one-colour picture and a silent wave, and the dialogs are
 * given those paths together with the player. A test then either runs the modal loop under a
 * guard, or paints the dialog by hand and sends it events. In the second way the sound ends only
 * when the test renders the device past it.
 */
#include "common/dorq/lib/SplashDS.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/SoundDS.h"
#include "common/vulm/lib/Dib.h"
#include "tests/common/platform/TestApplication.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int SplashRate = 22050;
// Neither QDialog::Accepted (1) nor QDialog::Rejected (0), so a test can tell a result the dialog
// set itself from one that was merely left standing.
constexpr int Unfinished = 99;

class Splash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        _home = fs::temp_directory_path() /
                ("xc-splash-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder's name depends only on the test's name, so a run that was broken off may have
        // left files here.
        fs::remove_all(_home);
        fs::create_directories(_home / "Logs");
        fs::create_directories(_home / "Screens");
        fs::create_directories(_home / "Media");
        InitLogPaths(_home.string(), true);
        _picture = (_home / "Screens" / "cover.bmp").string();
        _sound = (_home / "Media" / "cover.wav").string();
        WritePicture(100, 50);
        // Two seconds of 16-bit stereo: 2 * 22050 = 44100 frames of 4 bytes, 176400 bytes in all.
        const std::vector<std::uint8_t> silence(2 * SplashRate * 4, 0);
        ASSERT_EQ(WaveSave(_sound.c_str(), silence.size(), 2 * SplashRate,
                           PcmFormat(2, 16, SplashRate), silence.data()),
                  0u);
        _player = std::make_unique<XCSoundDS>(
            4, 1, nullptr, XCSoundDS::Setup{[] { return SoundDevice::OpenNull(); }, false});
        ASSERT_EQ(_player->OnCreate(), 0);
    }
    void TearDown() override
    {
        // The player goes before the folder, so that no sound file is deleted while the player
        // still exists.
        _player.reset();
        fs::remove_all(_home);
    }
    // A picture of one colour (red 200, green 100, blue 50).
    void WritePicture(int width, int height)
    {
        Dib dib(width, height, 0);
        for (int row = 0; row < height; ++row) {
            // Rows are stepped by RowBytes() and not by 3 * width, since DIB rows are padded to a
            // multiple of four bytes. Within a pixel the order is blue, green, red.
            unsigned char *p = dib.Bits() + row * dib.RowBytes();
            for (int x = 0; x < width; ++x) {
                p[3 * x] = 50;
                p[3 * x + 1] = 100;
                p[3 * x + 2] = 200;
            }
        }
        ASSERT_TRUE(dib.WriteFile(_picture.c_str()));
    }
    std::string EngineLog() const
    {
        // Opened anew on each call. If the log does not exist the result is an empty string, not a
        // failure.
        std::ifstream in(_home / "Logs" / "engine.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Runs the modal loop with a guard that ends it should nothing else.
    static int RunModal(XCSplashDS &splash)
    {
        // The splash is the timer's context object, so the guard is dropped if the dialog is
        // destroyed first. When it does fire, the result 99 fails the caller's comparison instead
        // of leaving the run hanging.
        QTimer::singleShot(TestWaitMs, &splash, [&splash] { splash.done(Unfinished); });
        return splash.DoModal();
    }
    // The first paint, as the window system would ask for it.
    static QImage FirstPaint(XCSplashDS &splash)
    {
        // No modal loop runs here, so the initialisation is called by hand. grab() paints
        // synchronously, and the sound tests expect a play id as soon as this returns.
        splash.OnInitDialog();
        splash.show();
        return splash.grab().toImage();
    }
    void EndSound()
    {
        // 4 * 22050 is twice the 44100 frames saved in SetUp(), which takes the device well past
        // the end of the sound.
        _player->Device()->Render(4 * SplashRate);
        _player->RefillAll();
        // Delivers what has been posted so far, so the caller can check the dialog straight
        // afterwards without an event loop.
        QCoreApplication::sendPostedEvents();
    }

    fs::path _home;
    std::string _picture;
    std::string _sound;
    std::unique_ptr<XCSoundDS> _player;
};

TEST_F(Splash, MissingPictureCancelsAtOnceAndIsLogged)
{
    const std::string missing = (_home / "Screens" / "none.bmp").string();
    XCSplashDS splash("BlankDialog", nullptr, nullptr, missing.c_str(), _player.get(), 2000);
    EXPECT_EQ(splash.Picture(), nullptr);
    // Called without the guard of RunModal(), as the dialog has to return by itself without
    // waiting for its time-out.
    EXPECT_EQ(splash.DoModal(), QDialog::Rejected);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_NE(EngineLog().find("in XCSplashDS::Init(), " + missing + " not found"),
              std::string::npos);
}

TEST_F(Splash, WithoutSoundClosesOnItsTimeOut)
{
    XCSplashDS splash("BlankDialog", nullptr, nullptr, _picture.c_str(), _player.get(), 1);
    EXPECT_EQ(RunModal(splash), QDialog::Rejected);
    EXPECT_EQ(splash.PlayId(), 0);
}

TEST_F(Splash, WithSoundClosesWhenTheSoundEndsWhateverTheTimeOut)
{
    XCSplashDS splash("BlankDialog", nullptr, _sound.c_str(), _picture.c_str(), _player.get(), 1);
    FirstPaint(splash);
    EXPECT_EQ(splash.PlayId(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(splash.isVisible());
    // A dialog's result starts as 0, which equals Rejected. Without this marker the last check
    // would pass even if the end of the sound had set nothing.
    splash.setResult(Unfinished);
    EndSound();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.result(), QDialog::Rejected);
}

TEST_F(Splash, KeyEndsWithOkAndStopsTheSoundUnannounced)
{
    XCSplashDS splash("BlankDialog", nullptr, _sound.c_str(), _picture.c_str(), _player.get(), 0);
    FirstPaint(splash);
    const int id = splash.PlayId();
    ASSERT_TRUE(_player->IsPlaying(id));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QCoreApplication::sendEvent(&splash, &key);
    EXPECT_EQ(splash.result(), QDialog::Accepted);
    EXPECT_FALSE(_player->IsPlaying(id));
    // Runs on past the point where the sound would have ended: a late notice of that end would
    // turn Accepted into Rejected.
    EndSound();
    EXPECT_EQ(splash.result(), QDialog::Accepted);
}

TEST_F(Splash, LeftClickEndsWithOkOtherButtonsDoNot)
{
    XCSplashDS splash("BlankDialog", nullptr, nullptr, _picture.c_str(), _player.get(), 0);
    FirstPaint(splash);
    splash.setResult(Unfinished);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&splash, &right);
    EXPECT_EQ(splash.result(), Unfinished);
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&splash, &left);
    EXPECT_EQ(splash.result(), QDialog::Accepted);
}

TEST_F(Splash, SoundThatCannotPlayFallsBackToTheTimeOut)
{
    const std::string missing = (_home / "Media" / "none.wav").string();
    XCSplashDS splash("BlankDialog", nullptr, missing.c_str(), _picture.c_str(), _player.get(), 1);
    EXPECT_EQ(RunModal(splash), QDialog::Rejected);
    EXPECT_EQ(splash.PlayId(), 0);
}

TEST_F(Splash, PictureIsCentredAndCaptionSitsOnTheLowerQuarter)
{
    XCSplashDS splash("BlankDialog", nullptr, nullptr, _picture.c_str(), _player.get(), 0);
    splash.SetCaption("Cover");
    splash.OnInitDialog();
    // Set after OnInitDialog(), so that this size holds whatever was chosen there. The picture
    // then starts at (1024 - 100) / 2 = 462 and (768 - 50) / 2 = 359.
    splash.setGeometry(0, 0, 1024, 768);
    const QImage image = splash.grab().toImage();
    ASSERT_EQ(image.size(), QSize(1024, 768));
    const QRgb picture = qRgb(200, 100, 50);
    // 100 x 50 centred: columns 462..561, rows 359..408.
    EXPECT_EQ(image.pixel(462, 359), picture);
    EXPECT_EQ(image.pixel(561, 408), picture);
    // The mask drops the alpha byte. These four pixels lie one step outside the picture to the
    // left, right, top and bottom.
    EXPECT_EQ(image.pixel(461, 359) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(562, 408) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(462, 358) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(462, 409) & 0xFFFFFF, 0u);

    // The white box: find its extent along its middle row, then down its inner left column.
    const QRgb white = qRgb(255, 255, 255);
    int top = -1;
    int bottom = -1;
    int left = -1;
    int right = -1;
    // Only the first and last white pixels count, so dark text between them does not disturb the
    // extent.
    for (int x = 0; x < 1024; ++x) {
        if (image.pixel(x, 573) != white) continue;
        if (left < 0) left = x;
        right = x;
    }
    ASSERT_GE(left, 0);
    for (int y = 500; y < 650; ++y) {
        if (image.pixel(left, y) != white) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    // Centred on x = 512 (the outline takes one pixel each side) and around y = 576 - 3.
    EXPECT_LE(std::abs((left + right) - 1023), 1);
    // Sums are compared to avoid halves: a difference of 2 here is one pixel in the box's middle.
    EXPECT_LE(std::abs((top + bottom) - 2 * 573), 2);
    // Text pixels lie inside the box and end at the baseline's descent, not above the box.
    bool dark_above_baseline = false;
    // Keeps five columns away from both ends, so that only the text can supply a pixel that is not
    // white.
    for (int x = left + 5; x < right - 4; ++x) {
        if (image.pixel(x, 575) != white) dark_above_baseline = true;
    }
    EXPECT_TRUE(dark_above_baseline);
}

} // namespace
