// The reinforcement dialogs on the sample battle: the schedule, arrived and release lines against
// hand-written lines, entries of a side played with fog of war left out and selections mapped past
// them, the unit list of an entry, placing an arrival, and the keyboard.

#include "common/platform/ControlId.h"
#include "src/Base/Side.h"
#include "tests/zrk/DialogBattle.h"
#include "zrk/ReinfM.h"

#include <QPushButton>
#include <QTimer>

#include <array>

namespace {

using ReinfDialogs = DialogBattle;

// Vague chances split the percentage into three words: up to 33 is Low, 34 to 66 is Med. and 67
// upwards is High. The cases sit on both sides of each bound and at the ends 0 and 100. With the
// vague flag off the number itself is printed, so 33 and 67 come out as 33% and 67%.
TEST(ReinfLines, ChancesAsWordsAtTheirBounds)
{
    struct Case
    {
        int _percent;
        bool _vague;
        const char *_text;
    };
    const std::array cases = {Case{33, true, "Low"},  Case{34, true, "Med."},
                              Case{66, true, "Med."}, Case{67, true, "High"},
                              Case{0, true, "Low"},   Case{100, true, "High"},
                              Case{33, false, "33%"}, Case{67, false, "67%"}};
    for (const Case &c : cases)
        EXPECT_STREQ(ChanceText(c._percent, c._vague).Text(), c._text) << c._percent;
    // The optional third argument replaces the middle word, so callers with more room can spell it
    // out.
    EXPECT_STREQ(ChanceText(50, true, "Medium").Text(), "Medium");
}

TEST_F(ReinfDialogs, ScheduleLinesOfTheSampleBattle)
{
    ScheduleDialog dialog(_engine.get(), nullptr, &_callback);
    // Fill builds the lines without the dialog being run, so the text can be checked with no event
    // loop or hook.
    dialog.Fill();
    const std::vector<std::string> expected = {
        " 7:30AM May 14 1863 (80%) at (0, 7) Union 31st Infantry",
        " 7:30AM May 14 1863 (100%) at (19, 9) Rebel 12th Infantry",
        " 8:00AM May 14 1863 (60%) at (19, 7) at (19, 7)/50% at (19, 3)/50% Rebel Col. Virgil "
        "Pell, ..."};
    EXPECT_EQ(Lines(dialog.List()), expected);
    // Hexes holds one hex for each line, the entry's own. The third entry also lists (19, 3) as an
    // alternative, but that does not appear here.
    EXPECT_EQ(dialog.Hexes(), (std::vector<HexCoord>{{0, 7}, {19, 9}, {19, 7}}));
}

TEST_F(ReinfDialogs, APassedEntryWithFourAlternativesAndVagueChance)
{
    Scheduled entry = _engine->_scheduled.Head()->_value;
    entry._date = Date(1863, 5, 14, 6, 15);
    // The printed chance is the sum of chance and bonus: 30 + 4 = 34. That is also the lowest
    // value that reads Med., so leaving out the bonus would break both the exact and the vague
    // line below.
    entry._chance = 30;
    entry._bonus = 4;
    entry._hex = HexCoord(3, 4);
    // Four alternatives, (10, 2) to (13, 2), are one more than a line prints. The expected text
    // stops after (12, 2) and puts "..." in place of the fourth.
    for (int i = 0; i < 4; ++i) {
        ArrivalHex alternative;
        alternative._hex = HexCoord(10 + i, 2);
        alternative._percent = 25;
        entry._hexes.Append(alternative);
    }
    // A second unit makes the line end in ", ..." after the first unit's name; only the first is
    // ever named.
    entry._units.Append(entry._units.Head()->_value);
    const Date now(1863, 5, 14, 7, 0);
    // The leading star marks an entry whose date lies before the given clock, here 6:15 against
    // 7:00.
    EXPECT_STREQ(ScheduleLine(entry, now, false).Text(),
                 "*  6:15AM May 14 1863 (34%) at (3, 4) at (10, 2)/25% at (11, 2)/25% at (12, "
                 "2)/25%... Union 31st Infantry, ...");
    EXPECT_STREQ(ScheduleLine(entry, now, true).Text(),
                 "*  6:15AM May 14 1863 (Med.) at (3, 4) at (10, 2)/25% at (11, 2)/25% at (12, "
                 "2)/25%... Union 31st Infantry, ...");
    // The same date as the clock is not passed.
    entry._date = now;
    // Searching backwards from position 0 is a starts-with test: it gives 0 only if the line
    // begins with the time, so a leading star would fail it.
    EXPECT_EQ(ScheduleLine(entry, now, false).Str().rfind(" 7:00AM", 0), 0U);
}

TEST_F(ReinfDialogs, ChancesAreWordsWhenTheOpponentHasFogOfWar)
{
    _engine->SetFogOfWar(ConfederateSide, true); // the Union moves first
    ScheduleDialog dialog(_engine.get(), nullptr, &_callback);
    dialog.Fill();
    // The Confederate entries are left out; the Union's chance shows as a word.
    EXPECT_EQ(Lines(dialog.List()),
              std::vector<std::string>{" 7:30AM May 14 1863 (High) at (0, 7) Union 31st Infantry"});
}

TEST_F(ReinfDialogs, HiddenEntriesAreLeftOutAndSelectionsMapPastThem)
{
    // Hiding the Union leaves out entry 1, so row 0 shows schedule entry 2 and row 1 shows entry
    // 3. Anything that took the row for the schedule position would pick the wrong entry from here
    // on.
    _engine->SetFogOfWar(UnionSide, true);
    ScheduleDialog dialog(_engine.get(), nullptr, &_callback);
    std::vector<std::string> unit_lines;
    // Registered before the schedule runs, because ShowList opens the unit list from inside the
    // schedule's own hook. The template name ties the hook to one kind of dialog, which is what
    // makes the cast below valid.
    SetDialogHook(UnitListDialog::TemplateName, [&](QDialog &shown) {
        auto &units = static_cast<UnitListDialog &>(shown);
        unit_lines = Lines(&units.Lines());
        // Each line's symbol is the counter of its own copy of the list.
        for (int line = 0; line < units.Lines().count(); ++line)
            EXPECT_EQ(units.Lines().GetUnit(line)->_item->_name.Str(),
                      _engine->_scheduled.Get(3)->_value._units.Get(line + 1)->_value.Name().Str());
        // The entry has three units in rows 0 to 2, so row 3 is the first past the end and gives
        // null.
        EXPECT_EQ(units.Lines().GetUnit(3), nullptr);
        EXPECT_EQ(shown.parentWidget(), &dialog);
        return IDOK;
    });
    SetDialogHook(ScheduleDialog::TemplateName, [&](QDialog &) {
        EXPECT_EQ(dialog.List()->count(), 2);
        dialog.List()->setCurrentRow(1);
        // Changing the current row is enough to run the callback, once for each change; no click
        // is needed.
        EXPECT_EQ(_count._calls, 1);
        EXPECT_EQ(dialog.SelectedHex(), HexCoord(19, 7));
        dialog.ShowList();
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(unit_lines,
              (std::vector<std::string>{"Col. Virgil Pell, Pell's Brigade, Rayburn's Division",
                                        "6th Infantry, Pell's Brigade, Rayburn's Division",
                                        "15th Infantry, Pell's Brigade, Rayburn's Division"}));
}

TEST_F(ReinfDialogs, TheUnitListPausesWindowEdgeScrolling)
{
    ScheduleDialog dialog(_engine.get(), nullptr, &_callback);
    // Only scrolling type 1 sets the pause flag while the unit list is open. Types 0 and 2 must
    // leave it alone, and after each run it must be clear again.
    for (int type : {0, 1, 2}) {
        _scrolling_type = type;
        _pause_auto_scrollX = false;
        bool paused = false;
        SetDialogHook(UnitListDialog::TemplateName, [&](QDialog &) {
            // The flag has to be read while the unit list is showing, since it is already back to
            // false when DoModal returns.
            paused = _pause_auto_scrollX;
            return IDOK;
        });
        SetDialogHook(ScheduleDialog::TemplateName, [&](QDialog &) {
            dialog.List()->setCurrentRow(0);
            dialog.ShowList();
            return IDOK;
        });
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
        EXPECT_EQ(paused, type == 1) << type;
        EXPECT_FALSE(_pause_auto_scrollX) << type;
    }
    _scrolling_type = 0;
}

TEST_F(ReinfDialogs, AnEmptyScheduleOpensEmptyAndADoubleClickDoesNothing)
{
    _engine->_scheduled.Clear();
    ScheduleDialog dialog(_engine.get(), nullptr, &_callback);
    bool unit_list = false;
    SetDialogHook(UnitListDialog::TemplateName, [&](QDialog &) {
        unit_list = true;
        return IDOK;
    });
    SetDialogHook(ScheduleDialog::TemplateName, [&](QDialog &) {
        EXPECT_EQ(dialog.List()->count(), 0);
        // With no row selected there is no entry to show, so ShowList must return without opening
        // the unit list. The other hook would set unit_list if it did.
        dialog.ShowList();
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_FALSE(unit_list);
    EXPECT_EQ(_count._calls, 0);
}

TEST_F(ReinfDialogs, TheScheduleByKeyboard)
{
    ScheduleDialog dialog(_engine.get(), nullptr, &_callback);
    SetDialogHook(ScheduleDialog::TemplateName, [&](QDialog &shown) {
        QWidget *focus = Focused(shown);
        EXPECT_EQ(focus, dialog.List());
        // The list has the focus but no current row at first, so the first Down lands on row 0 and
        // not on row 1.
        Key(focus, Qt::Key_Down);
        EXPECT_EQ(dialog.SelectedHex(), HexCoord(0, 7));
        Key(focus, Qt::Key_Down);
        EXPECT_EQ(dialog.SelectedHex(), HexCoord(19, 9));
        Key(focus, Qt::Key_Return);
        // Returning 0 leaves the ending of the dialog to the key press, while IDOK or IDCANCEL
        // would end it from the hook. Accepted below therefore comes from Return.
        return 0;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    // One call for each Down; accepting with Return adds none.
    EXPECT_EQ(_count._calls, 2);
}

// Moves scheduled entry n (from 1) into its side's arrived list at a hex.
void Arrive(Control &engine, int n, HexCoord hex)
{
    // The entry leaves the schedule, so those after it move up by one. Callers either work from
    // the highest number down, or repeat a number to take the next entry.
    engine.ArriveScheduled(engine._scheduled.Get(n), hex._x, hex._y);
}

TEST_F(ReinfDialogs, ArrivedLinesAndEntriesOfTheSideToMove)
{
    _engine->SetSide(ConfederateSide);
    Arrive(*_engine, 3, {19, 3});
    Arrive(*_engine, 2, {19, 9});
    Arrive(*_engine, 1, {7, 1}); // the Union's: not listed while the Confederacy moves
    ArrivedDialog dialog(_engine.get(), nullptr, &_callback);
    dialog.Fill();
    EXPECT_EQ(Lines(dialog.List()),
              (std::vector<std::string>{"Rebel Col. Virgil Pell, ... at (19, 3)",
                                        "Rebel 12th Infantry at (19, 9)"}));
    // Entries maps each line to its position in the arrived list, counted from 1. That leaves 0
    // free to mean that nothing is selected, as the next check shows.
    EXPECT_EQ(dialog.Entries(), (std::vector<int>{1, 2}));
    EXPECT_EQ(dialog.SelectedEntry(), 0);
}

TEST_F(ReinfDialogs, TheSelectedLineIsKeptOnChangesAndWhenTheDialogCloses)
{
    _engine->SetSide(ConfederateSide);
    Arrive(*_engine, 3, {19, 3});
    Arrive(*_engine, 2, {19, 9});
    ArrivedDialog dialog(_engine.get(), nullptr, &_callback);
    SetDialogHook(ArrivedDialog::TemplateName, [&](QDialog &) {
        dialog.List()->setCurrentRow(1);
        EXPECT_EQ(dialog.SelectedLine(), 1);
        // Fill rebuilds the lines, which would drop the widget's current row unless the dialog put
        // it back. The next check asks the list widget itself, not the dialog's record.
        dialog.Fill();
        EXPECT_EQ(SelectedLine(dialog.List()), 1);
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedLine(), 1);
    EXPECT_EQ(dialog.SelectedEntry(), 2);
}

TEST_F(ReinfDialogs, PlacingAnArrivalAndTheEnginesRefusal)
{
    _engine->SetSide(ConfederateSide);
    Arrive(*_engine, 2, {2, 10}); // a Union hex
    // The same number again: taking out the first entry 2 moved the old entry 3, the brigade with
    // three units, into its place.
    Arrive(*_engine, 2, {19, 3});
    // Into the enemy's hex: refused with the engine's words, nothing removed.
    ArrivalPlaced refused = PlaceArrival(*_engine, 1);
    EXPECT_FALSE(refused.Placed());
    EXPECT_FALSE(refused._refusal.IsEmpty());
    // The argument -1 selects the side to move, here the Confederacy.
    EXPECT_EQ(_engine->Reinforcements(-1).Count(), 2);
    // An entry past the list places nothing.
    EXPECT_FALSE(PlaceArrival(*_engine, 3).Placed());
    // An empty refusal text tells a position with no entry apart from a move the engine turned
    // down, which carries its reason.
    EXPECT_TRUE(PlaceArrival(*_engine, 3)._refusal.IsEmpty());
    // Onto the map: the entry leaves the arrived list and its units stand in the hex.
    ArrivalPlaced placed = PlaceArrival(*_engine, 2);
    EXPECT_TRUE(placed.Placed()) << placed._refusal.Text();
    EXPECT_EQ(placed._hex, HexCoord(19, 3));
    EXPECT_EQ(_engine->Reinforcements(-1).Count(), 1);
    EXPECT_EQ(_engine->_units[19][3].Count(), 3);
    EXPECT_EQ(_engine->HexSide(19, 3), ConfederateSide);
}

// What the layer's placement callback does with the dialog: places the selected entry and posts
// the close once the list is empty.
struct Placer
{
    void Place()
    {
        const ArrivalPlaced placed = PlaceArrival(*_engine, _dialog->SelectedEntry());
        if (placed.Placed()) ++_placed;
        // The count is taken after the placing, so the last entry triggers the close. PostClose
        // only queues it, which lets the double-click that led here finish while the dialog is
        // still open.
        if (_engine->Reinforcements(-1).Count() == 0) _dialog->PostClose();
    }
    Control *_engine = nullptr;
    ArrivedDialog *_dialog = nullptr;
    int _placed = 0;
};

TEST_F(ReinfDialogs, PlacingTheLastArrivalClosesTheDialogWithOk)
{
    _engine->SetSide(ConfederateSide);
    Arrive(*_engine, 3, {19, 3});
    Arrive(*_engine, 2, {19, 9});
    // The dialog needs the callback and the callback needs the dialog, so the placer starts with a
    // null dialog pointer. It must be set before the first double-click, because Place uses it
    // unchecked.
    Placer placer{_engine.get()};
    ClassCallbackk<Placer> place(&placer, &Placer::Place);
    ArrivedDialog dialog(_engine.get(), nullptr, &place);
    placer._dialog = &dialog;
    SetDialogHook(ArrivedDialog::TemplateName, [&](QDialog &) {
        // Row 0 is used both times, because placing the first entry refreshes the list and moves
        // the second one up.
        for (int i = 0; i < 2; ++i) {
            dialog.List()->setCurrentRow(0);
            emit dialog.List()->itemDoubleClicked(dialog.List()->item(0));
        }
        EXPECT_EQ(dialog.List()->count(), 0);
        return 0; // the posted close ends it
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(placer._placed, 2);
}

TEST_F(ReinfDialogs, TheSampleBattlesArrivalsArePlacedThroughTheDialog)
{
    // Arrivals depend on chance, so a fixed seed makes each run of the test take the same course.
    SetRandomSeed(7);
    // Phase by phase until the Confederacy has arrivals to place.
    for (int step = 0; step < 12 && _engine->Reinforcements(ConfederateSide).Count() == 0; ++step) {
        ASSERT_TRUE(_engine->NextPhase());
        List<HexCoord> hexes;
        List<HexCoord> routs;
        List<Arrival> arrivals;
        List<int> releases;
        (void)_engine->NewPhase(hexes, routs, arrivals, releases);
    }
    ASSERT_EQ(_engine->CurrentSide(), ConfederateSide);
    const int arrived = _engine->Reinforcements(-1).Count();
    ASSERT_GT(arrived, 0);
    // The entries that arrived have left the schedule.
    ScheduleDialog schedule(_engine.get(), nullptr, &_callback);
    schedule.Fill();
    // The sample schedule has three entries and nothing has been placed yet, so each one is either
    // still scheduled or in one side's arrived list. One Confederate arrival and no Union one, for
    // example, would leave two lines.
    EXPECT_EQ(schedule.List()->count(), 3 - arrived - _engine->Reinforcements(UnionSide).Count());

    Placer placer{_engine.get()};
    ClassCallbackk<Placer> place(&placer, &Placer::Place);
    ArrivedDialog dialog(_engine.get(), nullptr, &place);
    placer._dialog = &dialog;
    std::vector<std::string> lines;
    HexCoord hex;
    SetDialogHook(ArrivedDialog::TemplateName, [&](QDialog &) {
        lines = Lines(dialog.List());
        // Remembered before the placing, since the entry and its hex are gone from the arrived
        // list afterwards.
        hex = _engine->Reinforcements(-1).Head()->_value._hex;
        // The count guards item(0) against an empty list, and the visibility check stops the loop
        // if the dialog has closed.
        while (dialog.List()->count() > 0 && dialog.isVisible()) {
            dialog.List()->setCurrentRow(0);
            emit dialog.List()->itemDoubleClicked(dialog.List()->item(0));
        }
        return 0;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(static_cast<int>(lines.size()), arrived);
    EXPECT_EQ(placer._placed, arrived);
    EXPECT_EQ(_engine->Reinforcements(-1).Count(), 0);
    EXPECT_EQ(_engine->HexSide(hex._x, hex._y), ConfederateSide);
}

TEST_F(ReinfDialogs, APostedCloseNeverClosesALaterRun)
{
    _engine->SetSide(ConfederateSide);
    Arrive(*_engine, 2, {19, 9});
    ArrivedDialog dialog(_engine.get(), nullptr, &_callback);
    SetDialogHook(ArrivedDialog::TemplateName, [&](QDialog &) {
        dialog.PostClose();
        return IDCANCEL; // this run ends before the posted close arrives
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    SetDialogHook(ArrivedDialog::TemplateName, [&](QDialog &shown) {
        // The 50 ms give the event loop time to deliver a close left over from the first run. Such
        // a close would end this run as Accepted, so Rejected shows that it was ignored.
        QTimer::singleShot(50, &shown, [&shown] { shown.reject(); });
        return 0;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
}

TEST_F(ReinfDialogs, ArrivedByKeyboardAndCancel)
{
    _engine->SetSide(ConfederateSide);
    Arrive(*_engine, 2, {19, 9});
    ArrivedDialog dialog(_engine.get(), nullptr, &_callback);
    SetDialogHook(ArrivedDialog::TemplateName, [&](QDialog &shown) {
        EXPECT_EQ(Focused(shown), dialog.List());
        Key(Focused(shown), Qt::Key_Down);
        Key(Focused(shown), Qt::Key_Escape);
        return 0;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    // Down selected the first entry, and Escape does not undo the selection.
    EXPECT_EQ(dialog.SelectedEntry(), 1);
    SetDialogHook(ArrivedDialog::TemplateName, [&](QDialog &shown) {
        Key(Focused(shown), Qt::Key_Return);
        return 0;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(_count._calls, 0); // OK leaves the placing to the layer
}

TEST_F(ReinfDialogs, ReleaseLinesAndTheSelectedUnit)
{
    ReleaseDialog dialog(_engine.get(), nullptr, &_callback);
    dialog.Fill();
    EXPECT_EQ(Lines(dialog.List()),
              std::vector<std::string>{" 8:30AM May 14 1863 (50%) Union Dunmore's Brigade"});
    dialog.List()->setCurrentRow(0);
    ASSERT_NE(dialog.SelectedItem(), nullptr);
    EXPECT_EQ(dialog.SelectedItem()->_name.Str(), "Dunmore's Brigade");
    EXPECT_EQ(_count._calls, 1);
    // The layer goes to the centre of the brigade's forces.
    EXPECT_FALSE(_engine->ForcesCentre(dialog.SelectedItem()).IsNone());

    // Fog of war on the release's own side hides the line, while fog on the other side, set below,
    // keeps it and turns 50% into Med. Fill reads the releases and flags anew each time.
    _engine->SetFogOfWar(UnionSide, true);
    dialog.Fill();
    EXPECT_EQ(dialog.List()->count(), 0);
    _engine->SetFogOfWar(UnionSide, false);
    _engine->SetFogOfWar(ConfederateSide, true);
    _engine->_releases.Head()->_value._date = Date(1863, 5, 14, 6, 0);
    dialog.Fill();
    EXPECT_EQ(Lines(dialog.List()),
              std::vector<std::string>{"*  6:00AM May 14 1863 (Med.) Union Dunmore's Brigade"});
}

TEST_F(ReinfDialogs, TheUnitListLeavesOutUnitsOfASideWithFogOfWar)
{
    HexStack removed;
    removed.Append(Counter(_engine->_ob.FindItemByName("Tillman's Battery")));
    removed.Append(Counter(_engine->_ob.FindItemByName("5th Cavalry")));
    removed.Append(Counter(_engine->_ob.FindItemByName("Lacey's Horse")));
    _engine->SetFogOfWar(ConfederateSide, true);
    UnitListDialog dialog(*_engine, removed, nullptr);
    EXPECT_EQ(Lines(&dialog.Lines()), std::vector<std::string>{"5th Cavalry, Third Division"});
    ASSERT_NE(dialog.Lines().GetUnit(0), nullptr);
    // The battery ahead of it in the stack is hidden, so row 0 must give the second counter and
    // not the first.
    EXPECT_EQ(dialog.Lines().GetUnit(0)->Name().Str(), "5th Cavalry");
    EXPECT_EQ(dialog.Lines().GetUnit(1), nullptr);
    // Qt's list widgets report row -1 when nothing is current, so it has to be accepted and give
    // null.
    EXPECT_EQ(dialog.Lines().GetUnit(-1), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Unit List Dialog");
    EXPECT_EQ(FindControl(&dialog, DialogHelpId), nullptr);
}

TEST_F(ReinfDialogs, TheTemplatesControls)
{
    ScheduleDialog schedule(_engine.get(), nullptr, &_callback);
    ArrivedDialog arrived(_engine.get(), nullptr, &_callback);
    ReleaseDialog release(_engine.get(), nullptr, &_callback);
    for (QDialog *dialog : std::initializer_list<QDialog *>{&schedule, &arrived, &release}) {
        EXPECT_NE(FindControl(dialog, DialogListId), nullptr) << dialog->objectName().toStdString();
        EXPECT_NE(FindControl(dialog, DialogOkId), nullptr);
        EXPECT_NE(FindControl(dialog, DialogHelpId), nullptr);
    }
    EXPECT_EQ(FindControl(&schedule, DialogCancelId), nullptr);
    EXPECT_NE(FindControl(&arrived, DialogCancelId), nullptr);
    EXPECT_EQ(schedule.windowTitle(), "Scheduled Dialog");
    EXPECT_EQ(arrived.windowTitle(), "Arrived Dialog");
    EXPECT_EQ(release.windowTitle(), "Release Dialog");
}

} // namespace
