#include "common/vulm/lib/Video.h"

#include "common/vulm/lib/Curtain.h"
#include "tests/common/platform/TestApplication.h"

#include <QApplication>
#include <QAudioDevice>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr int Unfinished = 99;

void PressKey(QWidget &widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
    QCoreApplication::processEvents();
}

void LeftClick(QWidget &widget)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::processEvents();
}

TEST(Video, MissingFileClosesTheDialogAtOnce)
{
    TestApplication();
    XCVideo video("VideoDialog", nullptr, "Media\\no-such-intro.avi", nullptr, 0);
    QTimer::singleShot(TestWaitMs, &video, [&video] { video.done(Unfinished); });
    EXPECT_EQ(video.DoModal(), QDialog::Rejected);
    EXPECT_EQ(video.VideoWindow(), nullptr);
}

TEST(Video, FilmWithoutAPictureClosesTheDialog)
{
    TestApplication();
    XCVideo video("VideoDialog", nullptr, nullptr, nullptr, 0);
    video.show();
    video.CentreVideo(QSize(320, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(video.isVisible());
}

TEST(Video, CentresOnThePointOrTheScreen)
{
    TestApplication();
    XCVideo video("VideoDialog", nullptr, nullptr, nullptr, 0);
    video.SetPosition(QPoint(400, 300));
    video.CentreVideo(QSize(200, 101));
    EXPECT_EQ(video.geometry(), QRect(300, 250, 200, 101));
    video.SetPosition(QPoint(-1, 90));
    video.CentreVideo(QSize(200, 100));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(video.geometry(), QRect(screen.width() / 2 - 100, 40, 200, 100));
}

TEST(Video, WhileTheMinimumTimeRunsNothingEndsIt)
{
    TestApplication();
    struct Case
    {
        const char *_what;
        int _key; // 0: a left click
        int _result;
    };
    const Case cases[] = {{"Escape", Qt::Key_Escape, QDialog::Rejected},
                          {"Enter", Qt::Key_Return, QDialog::Accepted},
                          {"click", 0, QDialog::Rejected}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c._what);
        // An hour: the real timer never ends it during the test, the hand's tick below does.
        constexpr int Minimum = 3600;
        XCVideo video("VideoDialog", nullptr, nullptr, nullptr, Minimum);
        EXPECT_EQ(video.MinimumSeconds(), Minimum);
        video.show();
        video.setResult(Unfinished);
        c._key == 0 ? LeftClick(video) : PressKey(video, c._key);
        EXPECT_TRUE(video.isVisible());
        EXPECT_EQ(video.result(), Unfinished);
        video.OnTimer();
        EXPECT_EQ(video.MinimumSeconds(), 0);
        c._key == 0 ? LeftClick(video) : PressKey(video, c._key);
        EXPECT_FALSE(video.isVisible());
        EXPECT_EQ(video.result(), c._result);
    }
}

TEST(Video, StoppedOrNotReadyClosesOtherModesDoNot)
{
    TestApplication();
    XCVideo video("VideoDialog", nullptr, nullptr, nullptr, 0);
    video.show();
    EXPECT_EQ(video.OnMciNotifyMode(526), 0); // playing
    QCoreApplication::processEvents();
    EXPECT_TRUE(video.isVisible());
    video.OnMciNotifyMode(XCVideo::MciModeStop);
    QCoreApplication::processEvents();
    EXPECT_FALSE(video.isVisible());
    video.show();
    video.OnMciNotifyMode(XCVideo::MciModeNotReady);
    QCoreApplication::processEvents();
    EXPECT_FALSE(video.isVisible());
}

TEST(Curtain, CoversTheScreenInBlack)
{
    TestApplication();
    XCCurtain curtain;
    curtain.Create();
    EXPECT_TRUE(curtain.isVisible());
    EXPECT_EQ(curtain.geometry(), QGuiApplication::primaryScreen()->geometry());
    const QImage image = curtain.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0u);
}

} // namespace

namespace {

TEST(Video, ShippedIntroPlaysSizedToTheFilmAndClosesAtItsEnd)
{
    TestApplication();
    const std::string intro = std::string(XC_TEST_BINARY_DIR) + "/home/Media/intro.avi";
    if (!QFileInfo::exists(QString::fromStdString(intro))) GTEST_SKIP() << "built without ffmpeg";
    XCVideo video("VideoDialog", nullptr, intro.c_str(), nullptr, 0);
    video.SetPosition(QPoint(400, 300));
    QTimer::singleShot(TestWaitMs, &video, [&video] { video.done(Unfinished); });
    // While it plays: the film has a sound track, and its sound goes to an audio output when
    // the machine has an audio device (silent, without failing, when it has none).
    bool track_seen = false;
    bool playing_sound = false;
    bool audio_output_set = false;
    video.OnInitDialog();
    QMediaPlayer *player = video.Player();
    ASSERT_NE(player, nullptr);
    const auto look = [&] {
        audio_output_set = player->audioOutput() != nullptr;
        track_seen = track_seen || !player->audioTracks().isEmpty();
        playing_sound = playing_sound || (player->hasAudio() && audio_output_set);
    };
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, &video, look);
    QObject::connect(player, &QMediaPlayer::positionChanged, &video, look);
    EXPECT_EQ(video.exec(), QDialog::Rejected);
    EXPECT_TRUE(track_seen);
    const bool device = !QMediaDevices::defaultAudioOutput().isNull();
    // The run with a sound server laid on for it must see its device.
    if (qEnvironmentVariableIsSet("XC_EXPECT_AUDIO_DEVICE")) {
        EXPECT_TRUE(device);
    }
    EXPECT_EQ(audio_output_set, device);
    EXPECT_EQ(playing_sound, device);
    EXPECT_EQ(video.geometry(), QRect(80, 60, 640, 480));
    EXPECT_EQ(video.VideoWindow(), nullptr);
    EXPECT_EQ(video.Player(), nullptr);
}

// What the exit of a process that played a film with its sound runs: the film's end comes before
// every exit-time handler registered until then (Qt's sound engine's teardown among them, which
// races its own thread), and the status given to exit is the process's. The stand-in handler is
// registered before the film, as every library's is.
[[noreturn]] void PlayFilmWithSoundThenExit(const std::string &film, int status)
{
    std::atexit([] {
        std::fputs("a handler registered before the film ran at exit\n", stderr);
        std::_Exit(Unfinished);
    });
    TestApplication();
    bool sound_played = false;
    {
        XCVideo video("VideoDialog", nullptr, film.c_str(), nullptr, 0);
        QTimer::singleShot(TestWaitMs, &video, [&video] { video.done(Unfinished); });
        video.OnInitDialog();
        QMediaPlayer *player = video.Player();
        if (player != nullptr) {
            QObject::connect(player, &QMediaPlayer::positionChanged, &video, [&](qint64 ms) {
                if (sound_played) return;
                sound_played = player->hasAudio() && player->audioOutput() != nullptr && ms > 1000;
                if (sound_played) video.done(Unfinished);
            });
        }
        video.exec();
    }
    if (!sound_played) {
        std::fputs("the film played no sound\n", stderr);
        std::_Exit(1);
    }
    std::exit(status);
}

TEST(Video, ShippedIntroWithItsSoundEndsTheProcessBeforeTheLibrariesTearDown)
{
    if (!qEnvironmentVariableIsSet("XC_SOUND_SERVER"))
        GTEST_SKIP() << "needs the tests' sound server";
    const std::string intro = std::string(XC_TEST_BINARY_DIR) + "/home/Media/intro.avi";
    if (!QFileInfo::exists(QString::fromStdString(intro))) GTEST_SKIP() << "built without ffmpeg";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PlayFilmWithSoundThenExit(intro, 7), ::testing::ExitedWithCode(7), "");
}

} // namespace

namespace {

// On a real X server without a window manager (see RealWindows.sh): skipped elsewhere.
class RealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    }
    // What the screen shows once it shows what is awaited, or when the wait is over: the X server
    // maps, stacks and exposes in its own time, and the windows paint on its answers. The last
    // picture is kept for whoever looks into a failure.
    static QImage Screen(const char *name, const std::function<bool(const QImage &)> &awaited)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestWaitMs);
        QImage shot;
        for (;;) {
            QGuiApplication::sync();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            shot = screen->grabWindow(0).toImage();
            if (awaited(shot) || std::chrono::steady_clock::now() > deadline) break;
        }
        shot.save(QString::fromStdString(std::string(XC_TEST_BINARY_DIR) + "/" + name));
        return shot;
    }
    static bool AllBlack(const QImage &image, const QRect &area)
    {
        for (int y = area.top(); y <= area.bottom(); y += 7)
            for (int x = area.left(); x <= area.right(); x += 7)
                if ((image.pixel(x, y) & 0xFFFFFF) != 0) return false;
        return true;
    }
};

TEST_F(RealWindow, CurtainCoversTheScreenAndStaysOverTheFrameUntilClosed)
{
    QWidget frame;
    frame.setStyleSheet("background: white");
    frame.setGeometry(60, 50, 400, 300);
    XCCurtain curtain(&frame);
    curtain.Create();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(curtain.geometry(), screen);
    // The frame comes up, goes to the top and is activated while the intro runs.
    frame.show();
    frame.raise();
    frame.activateWindow();
    const auto covered_screen = [](const QImage &shot) {
        return AllBlack(shot, shot.rect());
    };
    const auto frame_shown = [](const QImage &shot) {
        return (shot.pixel(260, 200) & 0xFFFFFF) == 0xFFFFFFu;
    };
    // The frame's activation comes back from the server: the curtain rises over it then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestWaitMs);
    while (!frame.isActiveWindow() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(frame.isActiveWindow());
    const QImage covered = Screen("curtain-up.png", covered_screen);
    EXPECT_EQ(covered.size(), screen.size());
    EXPECT_TRUE(covered_screen(covered));
    curtain.close();
    const QImage uncovered = Screen("curtain-closed.png", frame_shown);
    EXPECT_TRUE(frame_shown(uncovered));
    EXPECT_EQ(uncovered.pixel(700, 600) & 0xFFFFFF, 0u); // the bare screen
}

} // namespace
