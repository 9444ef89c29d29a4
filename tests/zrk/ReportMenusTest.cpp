// The reinforcement and status layers on the sample battle: each command by its id, its dialog
// answered by script, what a selection does to the map, the placement of an arrival with its
// messages to the peers, and the refusals without control.

#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "common/vulm/lib/Scroller.h"
#include "gr/Draw.h"
#include "src/Ai/Control.h"
#include "src/Base/Side.h"
#include "src/Scenario/Scenario.h"
#include "tests/zrk/FrameBattle.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/StatusM.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The layers above the status layer, as the phase layer will be.
class ReportLayer : public StatusMenu
{
public:
    using StatusMenu::SetMode;
    using StatusMenu::SetReplay;
    using StatusMenu::SetSide;
    using StatusMenu::StatusMenu;

    // Replaces the inherited startup check with plain success, so creating the window does not
    // depend on its outcome.
    bool CheckStartup() override { return true; }
};

class ReportMenusTest : public FrameTest
{
protected:
    ReportMenusTest()
        : FrameTest(HomeArt::Probe)
    {}

    void SetUp() override
    {
        FrameTest::SetUp();
        // Options and seed are set before the window is constructed, so nothing in its
        // construction or in loading the battle can run with other values. The fixed seed makes
        // random results repeat from run to run.
        WriteOption("intro", 0);
        SetRandomSeed(5);
        _window = std::make_unique<ReportLayer>(false, 0);
        // These are handed to New empty and not read afterwards; the tests look at the engine
        // itself.
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {0, 0};
        const bool fogs[2] = {false, false};
        // The battle is loaded before the window is created. If either assertion fails, the test
        // framework skips the test body but still calls TearDown, which therefore has to cope with
        // a half-built window.
        ASSERT_TRUE(Engine().New("main.scn", report, arrivals, releases, hexes, modes, fogs));
        ASSERT_TRUE(_window->Create());
        _window->resize(1000, 700);
        // Lets Qt deliver the pending resize and layout events, so the view has its final size
        // before a test asks where it is centred.
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // The window goes first, while the base fixture is still set up, and the globals are put
        // back only after it can no longer use them.
        _window.reset();
        // These are globals, not members, so a value set by one test would otherwise carry over
        // into the next.
        _test_mode = false;
        _scrolling_type = 0;
        _pause_auto_scrollX = false;
        FrameTest::TearDown();
    }

    Control &Engine() const { return *_window->Engine(); }
    QString Status() const { return _window->StatusBar()->PaneText(0); }
    // The frame's view (named through the frame: a layer between may use the name otherwise).
    Draw *View() const { return _window->ApplWindow::MapView(); }
    HexCoord Current() const { return View()->CurrentHex(); }
    bool Run(int id) { return _window->Commands().Run(id); }

    std::stringstream &LogToBuffer()
    {
        // The leading :: is needed: inside the class the plain name finds this member first and
        // hides the free function.
        return ::LogToBuffer(*_window);
    }
    static std::string Codes(const std::string &log) { return MessageCodes(log); }
    static std::vector<std::string> Lines(const QListWidget *list)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        return lines;
    }

    std::unique_ptr<ReportLayer> _window;
};

// ---- reinforcements

TEST_F(ReportMenusTest, TheScheduleListsTheBattlesEntriesAndASelectionGoesToTheArrivalHex)
{
    int runs = 0;
    std::vector<std::string> lines;
    SetDialogHook(ScheduleDialog::TemplateName, [&](QDialog &) {
        ++runs;
        ScheduleDialog &schedule = *_window->Schedule();
        // Copied while the dialog is open and compared after the command has returned.
        lines = Lines(schedule.List());
        // Selecting the row in code stands for the user's click; the change of selection is what
        // moves the map.
        schedule.List()->setCurrentRow(1);
        return IDOK;
    });
    ASSERT_TRUE(Run(ReinfMenu::ScheduledCommand));
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(lines.size(), static_cast<size_t>(Engine()._scheduled.Count()));
    // The row is turned into an entry by ShownScheduled and not by indexing _scheduled, so the
    // test does not assume that the dialog keeps the list's own order.
    const Scheduled *second = ShownScheduled(Engine(), 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(lines[1], ScheduleLine(*second, Engine().GetDate(), false).Str());
    EXPECT_EQ(Current(), second->_hex);
}

TEST_F(ReportMenusTest, AnArrivalPlacedThroughTheArrivedCommandIsToldToThePeers)
{
    // Brings the entry in at hex (7, 1) at once, without playing turns up to its scheduled time.
    Engine().ArriveScheduled(Engine()._scheduled.Get(1), 7, 1);
    ASSERT_EQ(Engine().Reinforcements(UnionSide).Count(), 1);
    // Counted beforehand, because the placement removes the arrival from the list that holds its
    // units.
    const int units = Engine()._arrived[0].Head()->_value._units.Count();
    // Recording is switched on so that the placement is written out as messages, which the buffer
    // then catches for checking.
    _window->SetMode(ModeRecord);
    std::stringstream &log = LogToBuffer();
    SetDialogHook(ArrivedDialog::TemplateName, [&](QDialog &dialog) {
        auto &arrived = static_cast<ArrivedDialog &>(dialog);
        EXPECT_EQ(arrived.List()->count(), 1);
        // The row has to be selected before the OK, since the answer alone does not say which
        // arrival to place.
        arrived.List()->setCurrentRow(0);
        return IDOK;
    });
    EXPECT_TRUE(_window->CheckArrived());
    EXPECT_EQ(Engine().Reinforcements(UnionSide).Count(), 0);
    EXPECT_EQ(Engine()._units[7][1].Count(), units);
    EXPECT_EQ(Engine().HexSide(7, 1), UnionSide);
    EXPECT_TRUE(_window->IsModified());
    EXPECT_EQ(Current(), HexCoord(7, 1));
    // The placement, then each changed hex and the end of the list.
    const std::string codes = Codes(log.str());
    EXPECT_EQ(codes.substr(0, 3), "rhv") << codes;
    EXPECT_EQ(codes.back(), 'l') << codes;
    // From index 3 on, the first code other than h must be the last one. In "rhvhhl" that is index
    // 5 of 6 codes, which passes; "rhvl", with no further hexes, passes as well, while a stray
    // code in between fails.
    EXPECT_EQ(codes.find_first_not_of('h', 3), codes.size() - 1) << codes;
}

TEST_F(ReportMenusTest, DoubleClicksPlaceEveryArrivalAndTheDialogClosesAfterTheLast)
{
    Engine().SetSide(ConfederateSide);
    Engine().ArriveScheduled(Engine()._scheduled.Get(3), 19, 3);
    Engine().ArriveScheduled(Engine()._scheduled.Get(2), 19, 9);
    ASSERT_EQ(Engine().Reinforcements(-1).Count(), 2);
    SetDialogHook(ArrivedDialog::TemplateName, [&](QDialog &dialog) {
        auto &arrived = static_cast<ArrivedDialog &>(dialog);
        // Each double click takes its arrival off the list, so row 0 is a different group the
        // second time round. The signal is emitted directly, which changes no selection, and so
        // the row is made current first as a real click would do.
        for (int i = 0; i < 2; ++i) {
            arrived.List()->setCurrentRow(0);
            emit arrived.List()->itemDoubleClicked(arrived.List()->item(0));
        }
        return 0; // the posted close ends the run
    });
    EXPECT_TRUE(Run(ReinfMenu::ArrivedCommand));
    // The hook gave no answer, so a hidden dialog shows that placing the last arrival closed it.
    EXPECT_FALSE(_window->Arrived()->isVisible());
    EXPECT_EQ(Engine().Reinforcements(-1).Count(), 0);
    EXPECT_EQ(Engine().HexSide(19, 3), ConfederateSide);
    EXPECT_EQ(Engine().HexSide(19, 9), ConfederateSide);
}

TEST_F(ReportMenusTest, TheEnginesRefusalGoesToTheStatusLineAndNothingIsSent)
{
    Engine().SetSide(ConfederateSide);
    Engine().ArriveScheduled(Engine()._scheduled.Get(2), 2, 10); // a Union hex
    _window->SetMode(ModeRecord);
    std::stringstream &log = LogToBuffer();
    SetDialogHook(ArrivedDialog::TemplateName, [&](QDialog &dialog) {
        static_cast<ArrivedDialog &>(dialog).List()->setCurrentRow(0);
        return IDOK;
    });
    // True even though the placement is refused: the result does not report success, and the
    // refusal has to be read from the status line. Without control over the side the same call
    // returns false.
    EXPECT_TRUE(_window->CheckArrived());
    EXPECT_FALSE(Status().isEmpty());
    EXPECT_EQ(log.str(), "");
    // A refused group stays among the reinforcements and can be placed later on another hex.
    EXPECT_EQ(Engine().Reinforcements(-1).Count(), 1);
}

TEST_F(ReportMenusTest, WithoutControlArrivalsAndReleasesAreRefused)
{
    int shown = 0;
    // Catches every dialog whatever its name, so one that opens despite a refusal is counted too.
    SetDialogHook(AnyDialog, [&](QDialog &) {
        ++shown;
        return IDOK;
    });
    _window->SetMode(ModeHotSeat);
    _window->SetSide(ConfederateSide);
    EXPECT_FALSE(_window->CheckArrived());
    EXPECT_EQ(Status(), ReinfMenu::ArrivedRemoteRefusal);
    // The command counts as run even when the layer turns it down, so only the status text and the
    // dialog count tell the two outcomes apart.
    ASSERT_TRUE(Run(ReinfMenu::ReleasesCommand));
    EXPECT_EQ(Status(), ReinfMenu::ReleasesRemoteRefusal);
    // The schedule asks for no control.
    ASSERT_TRUE(Run(ReinfMenu::ScheduledCommand));
    // The one dialog counted is the schedule; the two refused commands must have opened nothing.
    EXPECT_EQ(shown, 1);
}

TEST_F(ReportMenusTest, AReleaseSelectionHighlightsItsBrigadeAndCancelClearsIt)
{
    const Item *selected = nullptr;
    // The OK round comes first and leaves its highlight on the map, so the Cancel round starts
    // from a highlight that is already set.
    for (const int answer : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
        SetDialogHook(ReleaseDialog::TemplateName, [&](QDialog &) {
            ReleaseDialog &releases = *_window->Releases();
            releases.List()->setCurrentRow(0);
            selected = releases.SelectedItem();
            // Checked inside the hook, as the highlight has to follow the selection at once and
            // not wait for the answer.
            EXPECT_EQ(View()->HighlightedOrganization(), selected);
            return answer;
        });
        ASSERT_TRUE(Run(ReinfMenu::ReleasesCommand));
        ASSERT_NE(selected, nullptr);
        // Holds for both answers: Cancel takes away the highlight but does not scroll the map
        // back.
        EXPECT_EQ(Current(), Engine().ForcesCentre(selected));
        EXPECT_EQ(View()->HighlightedOrganization(), answer == IDOK ? selected : nullptr);
    }
}

// ---- status reports

TEST_F(ReportMenusTest, EveryListReportOpensWithTheBattlesValues)
{
    struct Case
    {
        int _id;
        const char *_template;
    };
    const Case cases[] = {
        {StatusMenu::StrengthCommand, StrengthDialog::TemplateName},
        {StatusMenu::ObjectivesCommand, ObjectiveDialog::TemplateName},
        {StatusMenu::SourcesCommand, SourceDialog::TemplateName},
        {StatusMenu::LocationsCommand, LocationDialog::TemplateName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._template);
        // Minus one means that the hook never ran, and zero that the dialog opened empty. Both
        // fail the check below, but the printed value tells them apart.
        int lines = -1;
        SetDialogHook(c._template, [&](QDialog &dialog) {
            lines = 0;
            // Sums over every list widget in the dialog, so the check does not depend on how many
            // lists a report is divided into.
            for (QListWidget *list : dialog.findChildren<QListWidget *>())
                lines += list->count();
            return IDOK;
        });
        ASSERT_TRUE(Run(c._id));
        EXPECT_GT(lines, 0);
    }
}

TEST_F(ReportMenusTest, ASelectionGoesToTheLinesHex)
{
    struct Case
    {
        int _id;
        // The getters return different dialog classes; the function type brings them to the common
        // base, so one loop can drive all three.
        std::function<HexListDialog *()> _dialog;
    };
    const Case cases[] = {
        {StatusMenu::ObjectivesCommand,
         [this] {
             return _window->Objectives();
         }},
        {StatusMenu::SourcesCommand,
         [this] {
             return _window->Sources();
         }},
        {StatusMenu::LocationsCommand,
         [this] {
             return _window->Locations();
         }},
    };
    for (const Case &c : cases) {
        HexListDialog *dialog = c._dialog();
        ASSERT_NE(dialog, nullptr);
        SCOPED_TRACE(dialog->objectName().toStdString());
        // Taken before the command runs and used only in the failure message, where it shows
        // whether the hexes were there before the report opened.
        const int last = static_cast<int>(dialog->Hexes().size());
        SetDialogHook(dialog->objectName(), [&](QDialog &) {
            // Lines and hexes run in parallel, so the last row must lead to the last hex. It is
            // also a row that a dialog merely starting at the top would not reach.
            dialog->List()->setCurrentRow(dialog->List()->count() - 1);
            return IDOK;
        });
        ASSERT_TRUE(Run(c._id));
        ASSERT_FALSE(dialog->Hexes().empty()) << last;
        EXPECT_EQ(Current(), dialog->Hexes().back());
    }
}

TEST_F(ReportMenusTest, ACasualtyGoesToItsHexWithItsFate)
{
    Item *leader = Engine()._ob.FindItem("1.1");
    ASSERT_NE(leader, nullptr);
    // The entry is added by hand, so the report can be tested without fighting a combat whose
    // losses depend on chance.
    Engine()._fallen.Append(Fallen(Counter(leader), 4, 7, 1, false));
    SetDialogHook(CasualtyDialog::TemplateName, [&](QDialog &) {
        CasualtyDialog &casualties = *_window->Casualties();
        // The casualties are kept in one list per side, and this leader belongs in the Union one.
        EXPECT_EQ(casualties.List(UnionSide)->count(), 1);
        casualties.List(UnionSide)->setCurrentRow(0);
        return IDOK;
    });
    ASSERT_TRUE(Run(StatusMenu::CasualtiesCommand));
    EXPECT_EQ(Current(), HexCoord(4, 7));
    EXPECT_EQ(View()->HexMessage().Str(), "WOUNDED");
    // The fate is tied to the hex as well as shown, so both the text and its place are checked.
    EXPECT_EQ(View()->HexMessageHex(), HexCoord(4, 7));
}

TEST_F(ReportMenusTest, TheLabelsShowDuringLocationsAndReturnToTheirStateAfter)
{
    Draw &view = *View();
    // Both starting states are needed: code that simply switched the labels off afterwards would
    // pass with false alone.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before);
        view.SetLabels(before, true);
        bool during = false;
        SetDialogHook(LocationDialog::TemplateName, [&](QDialog &) {
            // Read while the dialog is open, because the state is put back before Run returns.
            during = view.Labels();
            return IDOK;
        });
        ASSERT_TRUE(Run(StatusMenu::LocationsCommand));
        EXPECT_TRUE(during);
        EXPECT_EQ(view.Labels(), before);
    }
}

TEST_F(ReportMenusTest, TheRemovedUnitsAreListed)
{
    Engine()._dead.Append(Counter(Engine()._ob.FindItem("1.3.1")));
    Engine()._dead.Append(Counter(Engine()._ob.FindItem("3.2.1")));
    std::vector<std::string> lines;
    SetDialogHook(UnitListDialog::TemplateName, [&](QDialog &dialog) {
        // Two functions share this name: the inner one returns the dialog's list widget, the outer
        // one is the fixture's helper that reads its texts.
        lines = Lines(&static_cast<UnitListDialog &>(dialog).Lines());
        return IDOK;
    });
    ASSERT_TRUE(Run(StatusMenu::RemovedCommand));
    ASSERT_EQ(lines.size(), 2u);
    // The first unit appended is the head of the list and must also be the first line, so the
    // report keeps the order of removal.
    EXPECT_EQ(lines[0], UnitLine(Engine()._dead.Head()->_value).Str());
}

TEST_F(ReportMenusTest, TheVictoryReportByRuleAndInTestMode)
{
    struct Case
    {
        bool _leaders;
        const char *_template;
    };
    for (const Case &c : {Case{false, VictoryDialog::TemplateName},
                          Case{true, VictoryDialog::LeaderTemplateName}}) {
        SCOPED_TRACE(c._template);
        // Only this one bit is set or cleared; the other options of the battle stay as they were
        // loaded.
        if (c._leaders)
            Engine()._options |= OptionLeaderVictoryPoints;
        else
            Engine()._options &= ~OptionLeaderVictoryPoints;
        std::string outcome;
        SetDialogHook(c._template, [&](QDialog &dialog) {
            // The text is taken from control 127 if it is a label. Otherwise the outcome stays
            // empty and the comparison after the command fails.
            if (auto *label = qobject_cast<QLabel *>(FindControl(&dialog, 127)))
                outcome = label->text().toStdString();
            return IDOK;
        });
        ASSERT_TRUE(Run(StatusMenu::VictoryCommand));
        EXPECT_EQ(outcome,
                  ShowVictory(Engine().VictoryLevel(), Engine()._pdata._first_side)._outcome.Str());
    }
    // The hooks of the loop refer to variables that no longer exist, and a hook by name could also
    // keep a dialog from being counted by the general one below.
    ClearDialogHooks();
    int shown = 0;
    SetDialogHook(AnyDialog, [&](QDialog &) {
        ++shown;
        return IDOK;
    });
    _test_mode = true;
    // The expected output is this path without folder and extension: "Scenarios/main.scn" is
    // printed as "main" and a line end, and no dialog appears.
    SetScenarioName("Scenarios/main.scn");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Run(StatusMenu::VictoryCommand));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "main\n");
    EXPECT_EQ(shown, 0);
}

TEST_F(ReportMenusTest, TheMusicAndForecastBoxes)
{
    std::vector<std::pair<std::string, std::string>> boxes;
    // Message boxes have a hook of their own, apart from the one for dialogs; text and caption are
    // copied into strings because only pointers are passed in.
    SetMessageBoxHook([&](const char *text, const char *caption, int) {
        boxes.emplace_back(text, caption);
        return IDOK;
    });
    ASSERT_TRUE(Run(StatusMenu::MusicCommand));
    ASSERT_TRUE(Run(StatusMenu::ForecastCommand));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, MusicText(_window->MusicFile().Str()).Str());
    EXPECT_EQ(boxes[0].second, MusicCaption);
    EXPECT_EQ(boxes[1].first, ForecastText(Engine()).Str());
    EXPECT_EQ(boxes[1].second, ForecastCaption);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix; the same words further on would not count.
    EXPECT_EQ(boxes[1].first.rfind("Current Weather: ", 0), 0u);
}

TEST_F(ReportMenusTest, EveryReportButTheMusicNamePausesWindowEdgeScrolling)
{
    _scrolling_type = 1;
    std::vector<int> paused;
    SetDialogHook(AnyDialog, [&](QDialog &) {
        // One entry for each dialog shown, so the comparison with {1} checks two things: exactly
        // one dialog opened, and scrolling was paused during it. Two dialogs would give {1, 1}.
        paused.push_back(_pause_auto_scrollX ? 1 : 0);
        return IDOK;
    });
    for (const int id : {ReinfMenu::ScheduledCommand, StatusMenu::StrengthCommand,
                         StatusMenu::ObjectivesCommand, StatusMenu::RemovedCommand}) {
        SCOPED_TRACE(id);
        paused.clear();
        ASSERT_TRUE(Run(id));
        EXPECT_EQ(paused, std::vector<int>{1});
        // The pause must end with the dialog, or the map would stay still at the window's edge
        // afterwards.
        EXPECT_FALSE(_pause_auto_scrollX);
    }
}

} // namespace
