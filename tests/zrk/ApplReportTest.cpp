/*
 * Drives the report box and the status bar and compares what they store, show and draw. The report
 * tests fill a box with SetText, run it modally, show it or create it modeless, and read its
 * controls back; modal runs are answered from a dialog hook, because DoModal does not return until
 * the box closes. The status bar tests draw from probe art whose pixels decode to a sheet name and
 * cell, so a grabbed image tells which icon was painted.
 */
#include "common/platform/ControlId.h"
#include "common/vulm/lib/Bitmap.h"
#include "gr/MapDraw.h"
#include "tests/common/platform/AccessibleInput.h"
#include "tests/gr/MapViewKit.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/Appl.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class Report : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        _parent.setGeometry(10, 10, 700, 600);
        _parent.show();
    }

    // Reads the control, not the stored text: Text() holds CR LF and is set at once, while the
    // control stays empty until a modal box runs.
    static QString Shown(const ReportDialog &box)
    {
        return ControlText(&box, ReportDialog::TextId);
    }

    QWidget _parent;
};

struct TextCase
{
    const char *_name;
    std::string _text;
    std::string _kept;
};

// The limit counts converted characters, and a CR LF pair goes in whole or not at all. After 10239
// letters one place is left, too few for the pair, so the text ends there; after 10238 the pair
// fills the last two places and the b is cut. Two line ends at the close of the text leave one.
TEST_F(Report, TheTextIsKeptWithCrLfUpToTheBuffersSize)
{
    const std::string full(10240, 'a');
    const std::vector<TextCase> cases = {
        {"line ends become CR LF", "one\ntwo\n\nthree", "one\r\ntwo\r\n\r\nthree"},
        {"a final line end is dropped", "one\ntwo\n", "one\r\ntwo"},
        {"only the last one", "one\n\n", "one\r\n"},
        {"CR LF stays one line end", "one\r\ntwo", "one\r\ntwo"},
        {"exactly the buffer", full, full},
        {"longer is cut", full + "b", full},
        {"a line end that would pass the end is not begun", std::string(10239, 'a') + "\nb",
         std::string(10239, 'a')},
        {"a line end that just fits is kept", std::string(10238, 'a') + "\nb",
         std::string(10238, 'a') + "\r\n"},
        {"nothing", "", ""},
    };
    ReportDialog box(ReportDialog::OkTemplate, &_parent, true);
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c._name);
        box.SetText(c._text.c_str(), "Fire Report");
        EXPECT_EQ(box.Text(), c._kept);
    }
    // A modal box shows nothing until it runs.
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(Shown(box).isEmpty());
    box.SetText(nullptr, nullptr);
    EXPECT_EQ(box.Text(), "");
}

TEST_F(Report, AModalBoxIsAnsweredThroughTheDialogHookByItsTemplate)
{
    for (const char *name : {ReportDialog::OkTemplate, ReportDialog::CommandTemplate}) {
        SCOPED_TRACE(name);
        ReportDialog box(name, &_parent, true);
        EXPECT_EQ(box.windowTitle(), "Report Dialog");
        box.SetText("Union fire\nat (3, 4)\n", "Fire Report");
        QString seen;
        QString caption;
        // The hook runs inside DoModal with the box already filled, and its return value is the
        // answer: IDOK comes back as Accepted. The values are copied out so that they can be
        // compared after the box has closed.
        SetDialogHook(name, [&](QDialog &shown) {
            seen = ControlText(&shown, ReportDialog::TextId);
            caption = shown.windowTitle();
            EXPECT_EQ(FindControl(&shown, ReportDialog::CancelId), nullptr);
            return IDOK;
        });
        EXPECT_EQ(box.DoModal(), QDialog::Accepted);
        EXPECT_EQ(seen, "Union fire\nat (3, 4)");
        EXPECT_EQ(caption, "Fire Report");
    }
}

TEST_F(Report, TheOkCancelBoxAnswersCancelAndKeepsItsTemplatesCaptionWhenGivenNone)
{
    ReportDialog box("reportokcanceldialog", &_parent, true);
    ASSERT_NE(FindControl(&box, ReportDialog::CancelId), nullptr);
    box.SetText("Retreat?", "");
    QString caption;
    SetDialogHook("reportokcanceldialog", [&](QDialog &shown) {
        caption = shown.windowTitle();
        // Returning 0 gives no answer of its own, so the result comes from this click.
        EXPECT_TRUE(ClickControl(&shown, ReportDialog::CancelId));
        return 0;
    });
    EXPECT_EQ(box.DoModal(), QDialog::Rejected);
    EXPECT_EQ(caption, "Report Dialog");
}

TEST_F(Report, StopKeepsAnAutoClosingBoxOpenThenOkClosesIt)
{
    ReportDialog box(ReportDialog::OkTemplate, &_parent, true);
    box.SetAutoClose(true);
    box.SetText("A/I moves", "A/I Report");
    box.show();
    auto *ok = qobject_cast<QPushButton *>(FindControl(&box, ReportDialog::OkId));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "Stop");
    // While the box would close by itself the button reads Stop, and the first press only turns
    // that off; the next one accepts.
    ok->click();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_FALSE(box.AutoClose());
    // The time passes without closing it.
    QTest::qWait(box.AutoCloseTime() + 200);
    EXPECT_TRUE(box.isVisible());
    ok->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST_F(Report, AnAutoClosingBoxClosesAsOkAfterItsTime)
{
    ReportDialog box(ReportDialog::OkTemplate, &_parent, true);
    box.SetAutoClose(true);
    // Thirty milliseconds keep the run short. The hook returns 0 and presses nothing, so only the
    // timer can end DoModal.
    box.SetAutoCloseTime(30);
    box.SetText("Continuous play", "Report");
    SetDialogHook(ReportDialog::OkTemplate, [](QDialog &) { return 0; });
    EXPECT_EQ(box.DoModal(), QDialog::Accepted);
    // Closed as OK by the dialog base, which keeps the placement.
    EXPECT_EQ(box.GetPreference("POS_SAVED", 0), 1);
}

TEST_F(Report, TheModelessBoxStandsLowerLeftAndShowsItsTextAtOnce)
{
    ReportDialog modal(ReportDialog::OkTemplate, &_parent, true);
    ReportDialog modeless(false);
    modeless.Create("ReportOkDialog", &_parent);
    EXPECT_FALSE(modeless.isVisible());
    EXPECT_EQ(modeless.objectName(), "ReportOkDialog");
    modeless.SetText("Player joined\n", "Network");
    EXPECT_TRUE(modeless.isVisible());
    EXPECT_EQ(Shown(modeless), "Player joined");
    EXPECT_EQ(modeless.windowTitle(), "Network");
    // An empty caption keeps the one the box has, here Network, while the text is replaced.
    modeless.SetText("Player left", "");
    EXPECT_EQ(Shown(modeless), "Player left");
    EXPECT_EQ(modeless.windowTitle(), "Network");

    modal.show();
    // The same size; the modal one centred, the other at a quarter across and three down.
    const QRect centred = modal.DefaultRect();
    const QRect lower_left = modeless.DefaultRect();
    ASSERT_EQ(centred.size(), lower_left.size());
    // Halving before doubling rounds an odd size down to even. For a box 301 wide, free_x is 700 -
    // 300 = 400: the centred box starts at 10 + 200 = 210 and the modeless one at 10 + 100 = 110.
    const int free_x = 700 - 2 * (centred.width() / 2);
    const int free_y = 600 - 2 * (centred.height() / 2);
    EXPECT_EQ(centred.topLeft(), QPoint(10 + free_x / 2, 10 + free_y / 2));
    EXPECT_EQ(lower_left.topLeft(),
              QPoint(10 + static_cast<int>(free_x * 0.25F), 10 + static_cast<int>(free_y * 0.75F)));
}

// The modeless box stands beside the window while other boxes come and go: its OK pressed through
// accessibility (which a modal box does not hold back) waits for the modal one to be answered.
TEST_F(Report, TheModelessBoxsOkPressedThroughAccessibilityWaitsForAModalBox)
{
    ReportDialog modeless(false);
    modeless.Create("ReportOkDialog", &_parent);
    modeless.SetText("Player joined", "Network");
    auto *ok = qobject_cast<QPushButton *>(FindControl(&modeless, ReportDialog::OkId));
    ASSERT_NE(ok, nullptr);
    // The press is delivered and reports success, yet the box ignores it while the modal box is
    // up. It is not stored either: the box is still there afterwards and needs the second press.
    ASSERT_TRUE(WhileAModalBoxWaits(&_parent, [&] { EXPECT_TRUE(PressAccessibly(*ok)); }));
    EXPECT_TRUE(modeless.isVisible());
    EXPECT_TRUE(PressAccessibly(*ok));
    EXPECT_FALSE(modeless.isVisible());
}

TEST_F(Report, TheTextGrowsWithTheBoxAndTheButtonsFollowTheirCorners)
{
    ReportDialog box(ReportDialog::OkCancelTemplate, &_parent, true);
    box.SetText("text", "");
    box.show();
    QWidget *text = FindControl(&box, ReportDialog::TextId);
    QWidget *ok = FindControl(&box, ReportDialog::OkId);
    QWidget *cancel = FindControl(&box, ReportDialog::CancelId);
    const QRect text_before = text->geometry();
    const QRect ok_before = ok->geometry();
    const QRect cancel_before = cancel->geometry();
    // Growing by different amounts across and down tells the anchors apart: the text takes up
    // both, OK keeps to the left and bottom, Cancel to the right and bottom.
    box.resize(box.width() + 100, box.height() + 60);
    EXPECT_EQ(text->geometry(), text_before.adjusted(0, 0, 100, 60));
    EXPECT_EQ(ok->geometry(), ok_before.translated(0, 60));
    EXPECT_EQ(cancel->geometry(), cancel_before.translated(100, 60));

    ReportDialog single(ReportDialog::OkTemplate, &_parent, true);
    single.show();
    QWidget *alone = FindControl(&single, ReportDialog::OkId);
    const QRect alone_before = alone->geometry();
    single.resize(single.width() + 100, single.height() + 60);
    // Proportionally across: its centre lies near the middle.
    const int moved = alone->geometry().x() - alone_before.x();
    EXPECT_GT(moved, 40);
    EXPECT_LT(moved, 60);
    EXPECT_EQ(alone->geometry().y(), alone_before.y() + 60);
}

// ---------------------------------------------------------------------------------------------
// The status bar

class Status : public FrameTest
{
protected:
    Status()
        : FrameTest(HomeArt::Probe)
    {}

    void TearDown() override
    {
        // SymbolSheet is a global plain pointer to a bitmap owned by the test body, which is gone
        // by the time this runs. Clearing it keeps the next test from drawing through a dangling
        // pointer.
        SymbolSheet = nullptr;
        FrameTest::TearDown();
    }
};

TEST_F(Status, PaneZeroStretchesAndPaneOneShowsTheHexInFiftyPixels)
{
    MapStatus bar;
    bar.resize(600, 40);
    bar.show();
    bar.SetPaneText(0, "Cannot move units unless in Movement Phase");
    bar.ShowHexCoordinates(12, 7);
    EXPECT_EQ(bar.PaneText(0), "Cannot move units unless in Movement Phase");
    EXPECT_EQ(bar.PaneText(1), "(12, 7)");
    EXPECT_EQ(MapStatus::CoordinatesText(-1, -1), "(-1, -1)");
    // The icon sits at the right end of pane 0. In a bar 600 wide its right edge must fall between
    // 510 and 550; at 900 it must pass 810, which shows that pane 0 took the extra width.
    const QRect icon = bar.IconRect();
    EXPECT_EQ(icon.size(), QSize(32, 32));
    // Pane 1 keeps its 50 pixels at the right; pane 0 takes the rest.
    EXPECT_GT(icon.right(), 600 - 50 - 40);
    EXPECT_LT(icon.right(), 600 - 50);
    bar.resize(900, 40);
    EXPECT_GT(bar.IconRect().right(), 900 - 50 - 40);
}

TEST_F(Status, TheTurnTimerShowsItsIconFromTheUnitSymbolSheet)
{
    std::unique_ptr<XCBitmap> symbols = MapDraw::LoadMapBitmap("2DSymbols50.bmp");
    ASSERT_FALSE(symbols->IsNull());
    SymbolSheet = symbols.get();
    MapStatus bar;
    bar.resize(400, 40);
    bar.show();
    EXPECT_EQ(MapStatus::IconCell(0), -1);
    EXPECT_EQ(MapStatus::IconCell(5), -1);
    // States 3 and 4 take cells 117 and 116, out of step with the others, so the cell can't be had
    // by adding a constant to the state.
    for (const auto &[state, cell] :
         std::vector<std::pair<int, int>>{{1, 114}, {2, 115}, {3, 117}, {4, 116}}) {
        SCOPED_TRACE(state);
        bar.SetIcon(state);
        EXPECT_EQ(bar.IconState(), state);
        EXPECT_EQ(MapStatus::IconCell(state), cell);
        const QImage shown = bar.grab().toImage();
        EXPECT_EQ(Decode(shown.pixel(bar.IconRect().center())),
                  (ProbeHit{"Map/2DSymbols50.bmp", cell}));
    }
    // State 0 has no cell, so the same pixel must decode to nothing once the last icon is cleared
    // away.
    bar.SetIcon(0);
    const QImage none = bar.grab().toImage();
    EXPECT_EQ(Decode(none.pixel(bar.IconRect().center())), ProbeHit{});
}

} // namespace
