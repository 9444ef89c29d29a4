// The phase box in probe art: the cell for each side, phase and phase scheme, the turn text, and
// how it closes (key, left click, timer, right clicks, Escape); and the test runs' "pass" file.

#include "common/dorq/lib/SplashDS.h"
#include "src/Base/Side.h"
#include "src/Scenario/Scenario.h"
#include "tests/gr/MapViewKit.h"
#include "tests/zrk/DialogBattle.h"
#include "zrk/PhaseM.h"
#include "zrk/StatusM.h"

#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include <array>
#include <filesystem>
#include <fstream>

namespace {

// Tests the rules around the end and start of a phase: when a test run halts the computer
// opponent, what the phase box shows and how it closes, which victory picture appears, when a
// phase end saves, and whether the error log has grown. The box tests set side, phase, turn and
// options on the fixture's engine, then either grab the painted box or install a dialog hook and
// call Run. A hook acts on the shown box; returning 0 leaves the box to close by its own handling,
// while IDOK closes it. The pass file, saving and error log tests call their functions directly,
// without a battle.
TEST(PassFile, WhenTheComputerOpponentStops)
{
    struct Case
    {
        const char *_text; // null: no file
        int _turn;
        int _side;
        bool _stops;
    };
    // A number gives the turn and the letters after it the sides, A for Union and B for
    // Confederate in either case. The turn must match: "5B" stops side B on turn 5 but not on turn
    // 4. Zero or a missing number matches whatever the turn, so "b\n" stops side B on turn 2.
    // Without a letter nobody is stopped, and a number too long for an int stops nobody here
    // instead of wrapping round to some turn.
    const std::array cases = {
        Case{nullptr, 1, UnionSide, true},
        Case{nullptr, 7, ConfederateSide, true},
        Case{"5B", 4, UnionSide, false},
        Case{"5B", 4, ConfederateSide, false},
        Case{"5B", 5, UnionSide, false},
        Case{"5B", 5, ConfederateSide, true},
        Case{"0a", 3, UnionSide, true},
        Case{"0a", 9, UnionSide, true},
        Case{"0a", 3, ConfederateSide, false},
        Case{"7", 7, UnionSide, false},
        Case{"7", 7, ConfederateSide, false},
        Case{"", 1, UnionSide, false},
        Case{"12AB", 12, UnionSide, true},
        Case{"12AB", 12, ConfederateSide, true},
        Case{"12AB", 1, UnionSide, false},
        Case{"b\n", 2, ConfederateSide, true},
        Case{"99999999999999999999A", 5, UnionSide, false},
    };
    for (const Case &c : cases) {
        // No file and an empty file give opposite answers on turn 1, so the null case must reach
        // the function as a null pointer; this empty string only keeps the constructor from
        // reading null.
        const std::string text = c._text == nullptr ? "" : c._text;
        EXPECT_EQ(PassStopsAI(c._text == nullptr ? nullptr : &text, c._turn, c._side), c._stops)
            << (c._text == nullptr ? "no file" : c._text) << " turn " << c._turn << " side "
            << c._side;
    }
}

TEST(PassFile, ReadFromTheFolder)
{
    GameHome home;
    home.Enter("pass-file");
    EXPECT_TRUE(PassFileStopsAI("", 5, UnionSide));
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next line reads it.
    std::ofstream("pass") << "5B";
    EXPECT_FALSE(PassFileStopsAI("", 5, UnionSide));
    EXPECT_TRUE(PassFileStopsAI("", 5, ConfederateSide));
    // An empty folder name means the current directory, so naming that directory in full must give
    // the same answer.
    EXPECT_TRUE(PassFileStopsAI(home.Path().string(), 5, ConfederateSide));
    home.Leave();
}

class PhaseBox : public DialogBattle
{
protected:
    // The box as it paints, grabbed.
    QImage Painted(PhaseDialog &box)
    {
        // The box is never shown here, so nothing else has given it its size before the grab.
        box.resize(PhaseDialog::Width, PhaseDialog::Height);
        return box.grab().toImage();
    }
    // Only a press is sent, with no release, so the box has to act on the press itself. sendEvent
    // runs the handler before it returns and does not take ownership, which is why the event can
    // live on the stack.
    static void Click(QWidget &box, Qt::MouseButton button)
    {
        const QPointF at(20, 20);
        QMouseEvent press(QEvent::MouseButtonPress, at, box.mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &press);
    }
};

TEST_F(PhaseBox, TheCellOfEachSidePhaseAndScheme)
{
    struct Case
    {
        int _side;
        int _options;
        std::array<int, 4> _cells; // by phase code
    };
    // Either option alone selects the same row as both together. Union phase code 2, for example,
    // is cell 7 with neither option and cell 3 with either one.
    const std::array cases = {
        Case{UnionSide, 0, {0, 1, 7, 3}},
        Case{UnionSide, OptionPlayInPhases, {0, 7, 3, 4}},
        Case{UnionSide, OptionSeparateMelee, {0, 7, 3, 4}},
        Case{ConfederateSide, 0, {5, 6, 2, 8}},
        Case{ConfederateSide, OptionPlayInPhases, {5, 2, 8, 9}},
        Case{ConfederateSide, OptionSeparateMelee | OptionPlayInPhases, {5, 2, 8, 9}},
    };
    // One box serves all 24 combinations, so it must look up the cell each time it paints and not
    // once when it is built.
    PhaseDialog box(_engine.get(), nullptr, false);
    for (const Case &c : cases) {
        // Clears both scheme bits before setting the case's own, keeping the battle's other
        // options. Without that, the flag of the third case would leak into the fourth, which
        // expects neither.
        _engine->_options =
            (_engine->_options & ~(OptionPlayInPhases | OptionSeparateMelee)) | c._options;
        _engine->SetSide(c._side);
        for (int phase = 0; phase < 4; ++phase) {
            _engine->SetPhase(phase);
            const QImage image = Painted(box);
            const ProbeHit expected{"Screens/phasebox.bmp", c._cells[static_cast<size_t>(phase)]};
            // Points near opposite corners show that the one cell covers the box, not just its top
            // left.
            for (QPoint at : {QPoint(2, 2), QPoint(265, 136), QPoint(200, 20)})
                EXPECT_EQ(Decode(image.pixel(at)), expected)
                    << "side " << c._side << " options " << c._options << " phase " << phase;
        }
    }
}

TEST_F(PhaseBox, TheTurnIsWrittenInItsColourAtItsPlace)
{
    _engine->SetTurn(3);
    std::vector<XCDrawnText> texts;
    SetTextRecord(&texts);
    PhaseDialog box(_engine.get(), nullptr, false);
    const QImage image = Painted(box);
    // The recorder points at a local vector, so it is detached before the first ASSERT, which may
    // leave the test early.
    SetTextRecord(nullptr);
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts[0]._text, QStringLiteral("Turn 3 of %1").arg(_engine->LastTurn()));
    EXPECT_EQ(texts[0]._at, QPoint(PhaseDialog::TurnX, PhaseDialog::TurnY));
    EXPECT_EQ(texts[0]._font.Height(), 14);
    int coloured = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 204, 0)) {
                // The window is 20 rows down from TurnY and 44 columns to each side of TurnX. Only
                // pixels of exactly the text colour count, so blended glyph edges land in neither
                // counter.
                const bool near = y >= PhaseDialog::TurnY && y < PhaseDialog::TurnY + 20 &&
                                  x > PhaseDialog::TurnX - 45 && x < PhaseDialog::TurnX + 45;
                ++(near ? coloured : outside);
            }
    EXPECT_GT(coloured, 10);
    EXPECT_EQ(outside, 0);
}

TEST_F(PhaseBox, AKeyALeftClickOrTheTimerCloseItWithOk)
{
    PhaseDialog box(_engine.get(), nullptr, false);
    SetDialogHook(PhaseDialog::TemplateName, [](QDialog &shown) {
        Key(&shown, Qt::Key_Space);
        return 0;
    });
    EXPECT_EQ(box.Run(), QDialog::Accepted);
    SetDialogHook(PhaseDialog::TemplateName, [](QDialog &shown) {
        Click(shown, Qt::LeftButton);
        return 0;
    });
    EXPECT_EQ(box.Run(), QDialog::Accepted);
    SetDialogHook(PhaseDialog::TemplateName, [](QDialog &shown) {
        Key(&shown, Qt::Key_Escape);
        return 0;
    });
    EXPECT_EQ(box.Run(), QDialog::Rejected);

    // Nothing in this hook closes the box, so an Accepted result can only come from the timer.
    PhaseDialog timed(_engine.get(), nullptr, true);
    SetDialogHook(PhaseDialog::TemplateName, [](QDialog &shown) {
        EXPECT_TRUE(static_cast<PhaseDialog &>(shown).TimerRunning());
        return 0;
    });
    EXPECT_EQ(timed.Run(), QDialog::Accepted);
    EXPECT_FALSE(timed.TimerRunning());
}

// The auto-close setting belongs to the box, not to one Run: the same box is run three times, and
// each run starts with what the last one left.
TEST_F(PhaseBox, RightClicksToggleAutoCloseForTheBoxesLife)
{
    PhaseDialog box(_engine.get(), nullptr, true);
    // On: a right click stops the timer and keeps the box open, until Escape.
    SetDialogHook(PhaseDialog::TemplateName, [](QDialog &shown) {
        Click(shown, Qt::RightButton);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_FALSE(static_cast<PhaseDialog &>(shown).TimerRunning());
        // The wait gives a timer that had wrongly kept running time to close the box with OK,
        // which would fail the Rejected check below. Passing the box as context cancels the call
        // if the box is destroyed first.
        QTimer::singleShot(1500, &shown, [&shown] { Key(&shown, Qt::Key_Escape); });
        return 0;
    });
    EXPECT_EQ(box.Run(), QDialog::Rejected);
    EXPECT_FALSE(box.AutoClose());
    // Off: a right click turns it on and closes the box with OK; the next box closes by itself.
    SetDialogHook(PhaseDialog::TemplateName, [](QDialog &shown) {
        Click(shown, Qt::RightButton);
        return 0;
    });
    EXPECT_EQ(box.Run(), QDialog::Accepted);
    EXPECT_TRUE(box.AutoClose());
    SetDialogHook(PhaseDialog::TemplateName, [](QDialog &) { return 0; });
    EXPECT_EQ(box.Run(), QDialog::Accepted);
}

TEST_F(PhaseBox, ItIsCentredOnItsParentAtItsSize)
{
    QWidget parent;
    parent.setGeometry(100, 80, 800, 600);
    parent.show();
    PhaseDialog box(_engine.get(), &parent, false);
    SetDialogHook(PhaseDialog::TemplateName, [&parent](QDialog &shown) {
        EXPECT_EQ(shown.size(), QSize(PhaseDialog::Width, PhaseDialog::Height));
        // With the parent at 100, 80 its centre is 399, 299 inside and 499, 379 on the screen,
        // which puts the box at 366, 311. Mapping the real position keeps the check valid if the
        // window system places the parent elsewhere.
        const QPoint centre = parent.mapToGlobal(parent.rect().center());
        EXPECT_EQ(shown.pos(), QPoint(centre.x() - 133, centre.y() - 68));
        EXPECT_TRUE(shown.windowFlags().testFlag(Qt::FramelessWindowHint));
        return IDOK;
    });
    EXPECT_EQ(box.Run(), QDialog::Accepted);
}

} // namespace

namespace {

using VictoryScreen = DialogBattle;

// Matches part of a box's text, so callers need not know what surrounds the message.
bool Logged(const std::vector<std::string> &boxes, const std::string &text)
{
    for (const std::string &box : boxes)
        if (box.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(VictoryScreen, ThePictureOfTheResultWithoutItsMissingSound)
{
    // The probe art holds the pictures but no sounds.
    const VictoryShown shown = ShowVictory(VictoryMajorVictory, UnionSide);
    std::unique_ptr<XCSplashDS> splash = MakeVictorySplash(shown, true, nullptr, nullptr);
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    ASSERT_NE(splash->Picture(), nullptr);
    EXPECT_EQ(splash->objectName().toStdString(), "BlankDialog");
    // The message carries the full path, hence the current directory in front. A missing sound is
    // reported but does not hold back the picture.
    EXPECT_TRUE(
        Logged(_boxes, "in PhaseMenu::VictoryScreen(), " +
                           (std::filesystem::current_path() / "Media/uvictory.wav").string() +
                           " not found"));
    EXPECT_FALSE(Logged(_boxes, "victory.bmp"));
}

TEST_F(VictoryScreen, AMissingPictureIsLoggedAndShowsNothing)
{
    std::filesystem::remove("Screens"); // the link to the art, not the art
    // A Union defeat asks for the other side's picture, cvictory.bmp.
    const VictoryShown shown = ShowVictory(VictoryMinorDefeat, UnionSide);
    EXPECT_EQ(MakeVictorySplash(shown, false, nullptr, nullptr), nullptr);
    EXPECT_TRUE(
        Logged(_boxes, "in PhaseMenu::VictoryScreen(), " +
                           (std::filesystem::current_path() / "Screens/cvictory.bmp").string() +
                           " not found"));
    EXPECT_FALSE(Logged(_boxes, ".wav"));
}

} // namespace

namespace {

TEST(PhaseEnd, WhenTheEndOfAPhaseSaves)
{
    struct Case
    {
        bool _setting;
        int _ai_mode;
        int _play_mode;
        bool _replay;
        bool _saves;
    };
    // The setting is necessary but not enough: AI mode 2, play mode 2 or a replay each prevents
    // the save even when it is on.
    const std::array cases = {
        Case{true, 0, 0, false, true}, Case{false, 0, 0, false, false},
        Case{true, 1, 0, false, true}, Case{true, 2, 0, false, false}, // automatic side
        Case{true, 0, 1, false, true}, Case{true, 0, 2, false, false}, // network caller
        Case{true, 0, 3, false, true}, Case{true, 0, 5, false, true},
        Case{true, 0, 4, true, false}, // replay
    };
    for (const Case &c : cases)
        EXPECT_EQ(AutoSaves(c._setting, c._ai_mode, c._play_mode, c._replay), c._saves)
            << c._setting << ' ' << c._ai_mode << ' ' << c._play_mode << ' ' << c._replay;
}

TEST(PhaseEnd, OnlyTheErrorLogsGrowthDuringThisRunCounts)
{
    GameHome home;
    home.Enter("error-log");
    const std::string path = "Logs/error.log";
    {
        // No log at all.
        ErrorLogWatch watch(path);
        EXPECT_FALSE(watch.Grown());
    }
    std::ofstream(path) << "an error of an earlier run\n";
    // Built after the old line is written, so that line is part of the starting size.
    ErrorLogWatch watch(path);
    EXPECT_FALSE(watch.Grown());
    std::ofstream(path, std::ios::app) << "an error of this run\n";
    EXPECT_TRUE(watch.Grown());
    // The report writes its own line, then the size is taken again.
    std::ofstream(path, std::ios::app) << "detected errlog\n";
    watch.Retake();
    EXPECT_FALSE(watch.Grown());
    // A log emptied and written afresh counts from nothing.
    std::ofstream(path, std::ios::trunc) << "x\n";
    // The new log is 2 bytes, far shorter than the size last taken, so a plain "larger than
    // before" test would miss it. A log that has shrunk is measured from zero, and so the emptied
    // one below has not grown.
    EXPECT_TRUE(watch.Grown());
    std::ofstream(path, std::ios::trunc).close();
    EXPECT_FALSE(watch.Grown());
    home.Leave();
}

} // namespace
