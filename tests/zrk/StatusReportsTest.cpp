// The status reports against hand-written lines: the victory reading of score and level, the
// strength, objective, supply, casualty and location lines, the objective value filter, the music
// name and the weather forecast; and the dialogs on the sample battle.

#include "common/platform/ControlId.h"
#include "src/Base/Maplabel.h"
#include "src/Base/Side.h"
#include "src/Scenario/Scenario.h"
#include "tests/zrk/DialogBattle.h"
#include "zrk/ReinfM.h"
#include "zrk/StatusM.h"

#include <QLabel>

#include <algorithm>
#include <array>

namespace {

using StatusReports = DialogBattle;

// The level is the number of thresholds the score has reached, from 0 to 4. With these thresholds
// -299 has reached only -300 and gives 1, while 200 has reached all four and gives 4.
TEST(VictoryReading, ScoresAtAndBesideEachLevelForEitherFirstSide)
{
    const std::array<int, 4> levels = {-300, -200, 0, 200};
    struct Case
    {
        int _score;
        int _level;
    };
    // Equal counts as reached.
    const std::array cases = {Case{-301, 0}, Case{-300, 0}, Case{-299, 1}, Case{-200, 1},
                              Case{-199, 2}, Case{-1, 2},   Case{0, 3},    Case{1, 3},
                              Case{199, 3},  Case{200, 4},  Case{201, 4}};
    // What the end of the battle should show for one level. The result number runs from the
    // Confederacy's best at 0 to the Union's best at 4, whichever side is first.
    struct Shown
    {
        int _result;
        const char *_picture;
        const char *_sound;
        const char *_outcome;
    };
    // By level, for the Union first and for the Confederacy first.
    const std::array<std::array<Shown, 5>, 2> shown = {{
        {{{0, "Screens/cvictory.bmp", "Media/cvictory.wav", "Union Major Defeat"},
          {1, "Screens/cvictory.bmp", "Media/cvictory.wav", "Union Minor Defeat"},
          {2, "Screens/nvictory.bmp", "Media/nvictory.wav", "Draw"},
          {3, "Screens/uvictory.bmp", "Media/uvictory.wav", "Union Minor Victory"},
          {4, "Screens/uvictory.bmp", "Media/uvictory.wav", "Union Major Victory"}}},
        {{{4, "Screens/uvictory.bmp", "Media/uvictory.wav", "Rebel Major Defeat"},
          {3, "Screens/uvictory.bmp", "Media/uvictory.wav", "Rebel Minor Defeat"},
          {2, "Screens/nvictory.bmp", "Media/nvictory.wav", "Draw"},
          {1, "Screens/cvictory.bmp", "Media/cvictory.wav", "Rebel Minor Victory"},
          {0, "Screens/cvictory.bmp", "Media/cvictory.wav", "Rebel Major Victory"}}},
    }};
    for (const Case &c : cases) {
        const int level = VictoryLevel(c._score, levels);
        EXPECT_EQ(level, c._level) << c._score;
        for (int first = 0; first < 2; ++first) {
            const VictoryShown got = ShowVictory(level, first);
            // Uses the expected level as index, so a wrong level from VictoryLevel fails its own
            // check without reading outside the table.
            const Shown &want = shown[static_cast<size_t>(first)][static_cast<size_t>(c._level)];
            EXPECT_EQ(got._result, want._result) << c._score << " first " << first;
            EXPECT_STREQ(got._picture, want._picture) << c._score << " first " << first;
            EXPECT_STREQ(got._sound, want._sound) << c._score << " first " << first;
            EXPECT_STREQ(got._outcome.Text(), want._outcome) << c._score << " first " << first;
        }
    }
}

TEST_F(StatusReports, StrengthLines)
{
    List<Item *> formations;
    _engine->_ob.CollectFormations(formations);
    const Item *division = _engine->_ob.FindItemByName("Third Division");
    const Item *brigade = _engine->_ob.FindItemByName("Kessler's Brigade");
    ASSERT_NE(division, nullptr);
    ASSERT_NE(brigade, nullptr);
    struct Case
    {
        const Item *_formation;
        int _strength;
        int _routed;
        const char *_line;
    };
    // The number is padded to six places and simply grows when it needs seven. The share is that
    // of the men not routed, cut to a whole percent: 2 of 3 gives 66. It is left out when nobody
    // is routed, and a brigade gets a tab in front.
    const std::array cases = {
        Case{brigade, 1000, 250, "\t  1000\tKessler's Brigade [75%]"},
        Case{brigade, 1000, 0, "\t  1000\tKessler's Brigade"},
        Case{division, 3, 1, "     3\tThird Division [66%]"},
        Case{division, 1234567, 0, "1234567\tThird Division"},
        Case{division, 0, 5, "     0\tThird Division"}, // no share of nothing
    };
    for (const Case &c : cases) {
        // The tally is filled by hand, so the line is tested apart from the counting of a real
        // battle.
        Organization tally;
        tally._formation =
            const_cast<CompoundItem *>(static_cast<const CompoundItem *>(c._formation));
        tally._strength = c._strength;
        tally._routed_strength = c._routed;
        EXPECT_STREQ(StrengthLine(tally).Text(), c._line) << c._line;
    }
}

TEST_F(StatusReports, TheStrengthDialogBySideAndFogOfWar)
{
    {
        // The inner block ends this dialog before fog is switched on and a second one is built.
        // The second hook goes under the same name and replaces the first, which refers to the
        // dialog that is gone.
        StrengthDialog dialog(_engine.get(), nullptr);
        SetDialogHook(StrengthDialog::TemplateName, [&](QDialog &) {
            EXPECT_GT(dialog.List(0)->count(), 0);
            EXPECT_GT(dialog.List(1)->count(), 0);
            // The division first, its brigades indented below it.
            EXPECT_EQ(dialog.List(0)->item(0)->text().toStdString().substr(6), "\tThird Division");
            EXPECT_EQ(dialog.List(0)->item(1)->text().toStdString().substr(0, 1), "\t");
            return IDOK;
        });
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    }
    // Fog set for the Confederacy empties the second list and leaves the first filled.
    _engine->SetFogOfWar(ConfederateSide, true);
    StrengthDialog dialog(_engine.get(), nullptr);
    SetDialogHook(StrengthDialog::TemplateName, [&](QDialog &) {
        EXPECT_GT(dialog.List(0)->count(), 0);
        EXPECT_EQ(dialog.List(1)->count(), 0);
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
}

TEST_F(StatusReports, TheStrengthDialogRetalliesWithRoutedUnits)
{
    // Rout the 8th Infantry (400 men) of Dunmore's Brigade, which also holds the 17th (360).
    bool routed = false;
    // Searches the stack on every hex for the unit. The rout is applied to the counter in the list
    // itself, as the dialog has to find it there.
    for (int x = 0; x < _engine->Width(); ++x)
        for (int y = 0; y < _engine->Height(); ++y)
            for (auto *node = _engine->_units[x][y].Head(); node != nullptr; node = node->_next)
                if (node->_value.Name().Str() == "8th Infantry") {
                    node->_value.Rout();
                    routed = true;
                }
    // Without the unit on the map the lines below would fail for a misleading reason.
    ASSERT_TRUE(routed);
    StrengthDialog dialog(_engine.get(), nullptr);
    SetDialogHook(StrengthDialog::TemplateName, [&](QDialog &) {
        const std::vector<std::string> lines = Lines(dialog.List(0));
        // Routed men stay in the total: 400 + 360 = 760, and 360 of 760 still in order is 47
        // percent after cutting. Kessler's Brigade has no routed unit and so no share.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "\t   760\tDunmore's Brigade [47%]"),
                  lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "\t   800\tKessler's Brigade"),
                  lines.end());
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
}

TEST(ObjectiveFilter, TheTokenRules)
{
    // Left at its defaults this hides nothing, so its cases show only the tidying of the text.
    ObjectiveFog open;
    ObjectiveFog extreme;
    extreme._extreme = true;
    extreme._side = UnionSide;
    extreme._first_side = ConfederateSide;
    extreme._opponent_fog = true; // the Confederacy hidden, the Union moving by hand
    struct Case
    {
        const ObjectiveFog *_fog;
        const char *_in;
        const char *_out;
    };
    // The text is handled token by token. Runs of spaces shrink to one, each token ends in a
    // space, and round brackets around values become square. Under the extreme rule a pair loses
    // the hidden side's number, as in 10/30 to 10/?, and a single number becomes 0. A token that
    // is not wholly a value, such as "7," or "10/30a", passes unchanged, which is what keeps the
    // coordinates intact.
    const std::array cases = {
        Case{&open, "1-12[20/40]", "1-12[20/40] "},
        Case{&open, "1-6(50)  7-12(100)", "1-6[50] 7-12[100] "},
        Case{&open, "Union\t(  7,   3)   \tvalue =  75", "Union\t( 7, 3) \tvalue = 75 "},
        Case{&extreme, "1-12[20/40]", "1-12[20/?] "},
        Case{&extreme, "1-12(20/40)", "1-12[20/?] "},
        Case{&extreme, "10/30", "10/? "},
        Case{&extreme, "75", "0 "}, // the Union is not the first side
        Case{&extreme, "1-6[50]", "1-6[0] "},
        Case{&extreme, "2 X", "0 X "},
        Case{&extreme, "?? X", "?? X "},
        Case{&extreme, "7,", "7, "},
        Case{&extreme, "1-12[20/40", "1-12[20/40 "}, // not closed: unchanged
        Case{&extreme, "10/30a", "10/30a "},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(FilterObjectiveValues(c._in, *c._fog).Text(), c._out) << c._in;

    // The computer plays the Confederacy with fog of war and it moves: its own first values hide.
    ObjectiveFog ai = extreme;
    ai._side = ConfederateSide;
    ai._ai_fog = true;
    EXPECT_STREQ(FilterObjectiveValues("1-12[20/40] 10/30 75", ai).Text(), "1-12[20/?] 10/? 0 ");
    // Only `_side` differs from the check before, and the question mark moves from the second
    // number of each pair to the first.
    ai._side = UnionSide;
    EXPECT_STREQ(FilterObjectiveValues("1-12[20/40] 10/30 75", ai).Text(), "1-12[?/40] ?/30 0 ");
    // The Union first: a plain value stays when only the opponent is hidden.
    ObjectiveFog first = extreme;
    first._first_side = UnionSide;
    EXPECT_STREQ(FilterObjectiveValues("75", first).Text(), "75 ");
    // Without the rule nothing hides.
    ai._extreme = false;
    EXPECT_STREQ(FilterObjectiveValues("1-12[20/40] 75", ai).Text(), "1-12[20/40] 75 ");
}

TEST_F(StatusReports, ObjectiveLinesOfTheSampleBattle)
{
    ObjectiveDialog dialog(_engine.get(), nullptr, &_callback);
    SetDialogHook(ObjectiveDialog::TemplateName, [&](QDialog &) {
        // The dialog shows the lines after filtering, which is why the padding is reduced to
        // single spaces and a space ends each line. ObjectiveLine, checked further down, returns
        // the unfiltered text with its wide spacing.
        EXPECT_EQ(Lines(dialog.List()),
                  (std::vector<std::string>{"Union\t( 3, 4) \tvalue = 1-12[20/40] ",
                                            "Rebel\t( 10, 6) \tvalue = 1-6[50] 7-12[100] ",
                                            "Rebel\t( 11, 7) \tvalue = 75 ",
                                            "Rebel\t( 18, 12) \tvalue = 10/30 ",
                                            "Union\t( 19, 12) \tvalue = 0 X "}));
        // Choosing a row by code must act like a click: the row leads to its hex, and the callback
        // runs once.
        dialog.List()->setCurrentRow(2);
        EXPECT_EQ(dialog.SelectedHex(), HexCoord(11, 7));
        EXPECT_EQ(_count._calls, 1);
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    // An exit objective of value number -3 reads 2, or "??" for an owner with fog of war.
    _engine->_objectives[19][12]._value = {-3, -3};
    EXPECT_STREQ(ObjectiveLine(*_engine, 19, 12).Text(), "Union\t( 19,  12)   \tvalue = 2 X");
    _engine->SetFogOfWar(UnionSide, true);
    EXPECT_STREQ(ObjectiveLine(*_engine, 19, 12).Text(), "Union\t( 19,  12)   \tvalue = ?? X");
}

TEST_F(StatusReports, SupplyAndCasualtyLines)
{
    // Each coordinate is padded to two places, so the lines keep the same width.
    EXPECT_STREQ(SourceLine(UnionSide, 3, 12).Text(), "Union\t( 3, 12)");
    EXPECT_STREQ(SourceLine(ConfederateSide, 19, 7).Text(), "Rebel\t(19,  7)");
    const Item *whitcombe = _engine->_ob.FindItemByName("Gen. Amos Whitcombe");
    const Item *pell = _engine->_ob.FindItemByName("Col. Virgil Pell");
    ASSERT_NE(whitcombe, nullptr);
    ASSERT_NE(pell, nullptr);
    // The list is emptied first so that the positions used below are known. Get counts from 1:
    // Whitcombe is 1, the wounded Pell 2 and the captured Pell 3.
    _engine->_fallen.Clear();
    _engine->_fallen.Append(
        Fallen(Counter(const_cast<Item *>(whitcombe)), 4, 5, FallenKilled, false));
    _engine->_fallen.Append(
        Fallen(Counter(const_cast<Item *>(pell)), -1, -1, FallenWounded, false));
    _engine->_fallen.Append(Fallen(Counter(const_cast<Item *>(pell)), 9, 2, FallenCaptured, false));
    // The option decides whether the points appear in the line, so it is cleared and then set to
    // see both forms.
    _engine->_options &= ~OptionLeaderVictoryPoints;
    EXPECT_STREQ(CasualtyLine(*_engine, _engine->_fallen.Get(1)->_value).Text(),
                 "K-Gen. Amos Whitcombe");
    _engine->_options |= OptionLeaderVictoryPoints;
    // Asks the engine for the value, so the test checks the form of the line and does not fix how
    // a leader is valued.
    const int points = _engine->FallenLeaderValue(_engine->_fallen.Get(3)->_value);
    EXPECT_EQ(CasualtyLine(*_engine, _engine->_fallen.Get(3)->_value).Str(),
              "C (" + std::to_string(points) + "VP)-Col. Virgil Pell");

    CasualtyDialog dialog(_engine.get(), nullptr, &_callback);
    SetDialogHook(CasualtyDialog::TemplateName, [&](QDialog &) {
        EXPECT_EQ(dialog.List(0)->count(), 1);
        EXPECT_EQ(dialog.List(1)->count(), 1); // the one at (-1, -1) is left out
        dialog.List(1)->setCurrentRow(0);
        EXPECT_EQ(dialog.SelectedHex(), HexCoord(9, 2));
        EXPECT_STREQ(FateMessage(dialog.SelectedFate()), "CAPTURED");
        // A choice in one list clears the other, which leaves a single row for SelectedHex and
        // SelectedFate to report.
        dialog.List(0)->setCurrentRow(0);
        EXPECT_TRUE(dialog.List(1)->selectedItems().isEmpty());
        EXPECT_EQ(dialog.SelectedHex(), HexCoord(4, 5));
        EXPECT_STREQ(FateMessage(dialog.SelectedFate()), "KILLED");
        // This row was chosen before and then cleared from the other list; choosing it again has
        // to count as a new choice.
        dialog.List(1)->setCurrentRow(0);
        EXPECT_TRUE(dialog.List(0)->selectedItems().isEmpty());
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    // Three rows were chosen. Clearing the opposite list must not run the callback as well.
    EXPECT_EQ(_count._calls, 3);
}

TEST_F(StatusReports, LocationsOfTheSampleMap)
{
    LocationDialog dialog(_engine.get(), nullptr, &_callback);
    // Added before the dialog runs and missing from the lines expected below, so it shows that not
    // every label counts as a location.
    _engine->Labels().Append(MapLabel(2.9, 7.99, 0, 0, "Not a location", 0));
    SetDialogHook(LocationDialog::TemplateName, [&](QDialog &) {
        std::vector<std::string> lines = Lines(dialog.List());
        // Sorting makes the check independent of the order in which the dialog lists the labels.
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, (std::vector<std::string>{"Gallows Knob (18, 9)", "Harrow Creek (5, 3)",
                                                   "Harrow Pond (16, 0)", "Kettle Wood (3, 1)",
                                                   "Millbury (10, 5)", "Ransom Farm (13, 13)"}));
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
}

// The last four characters are dropped as the extension, whatever they are. A name of four or
// fewer leaves nothing after the colon, while an empty name means that no music is playing.
TEST(MusicName, TheBoxText)
{
    EXPECT_STREQ(MusicText("").Text(), "No background music is playing");
    EXPECT_STREQ(MusicText("Dixie Land.wav").Text(), "Background music playing is: Dixie Land");
    EXPECT_STREQ(MusicText(".wav").Text(), "Background music playing is: ");
    EXPECT_STREQ(MusicText("ab").Text(), "Background music playing is: ");
}

TEST_F(StatusReports, TheForecastAtTheStartMiddleAndEndOfTheList)
{
    // The sample's list: Morning Mist 7:00 40%, Rain Showers 9:00 30%, Clearing 10:00 60%.
    struct Case
    {
        int _weather;
        bool _fog;
        const char *_text;
    };
    // The weather number counts list entries from 1, so 2 is Rain Showers and the forecast is the
    // third entry, Clearing. At the last entry, 3, the forecast is unchanged. 7 lies past the end
    // and reads as clear and unchanged, and -2 reads like 0. With fog the percentage gives way to
    // words: 30 is low and 60 is medium.
    const std::array cases = {
        Case{0, false,
             "Current Weather: Clear\r\n\r\nForecast: 30% change to Rain Showers by 09:00 "
             "05/14/1863"},
        Case{0, true,
             "Current Weather: Clear\r\n\r\nForecast: Low probability change to Rain Showers by "
             "09:00 05/14/1863"},
        Case{2, false,
             "Current Weather: Rain Showers\r\n\r\nForecast: 60% change to Clearing by 10:00 "
             "05/14/1863"},
        Case{2, true,
             "Current Weather: Rain Showers\r\n\r\nForecast: Medium probability change to "
             "Clearing by 10:00 05/14/1863"},
        Case{3, false, "Current Weather: Clearing\r\n\r\nForecast: Unchanged"},
        Case{3, true, "Current Weather: Clearing\r\n\r\nForecast: Unchanged"},
        Case{7, false, "Current Weather: Clear\r\n\r\nForecast: Unchanged"},
        Case{-2, false,
             "Current Weather: Clear\r\n\r\nForecast: 30% change to Rain Showers by 09:00 "
             "05/14/1863"},
    };
    for (const Case &c : cases) {
        _engine->_weather = c._weather;
        // Set for the false cases too, because the same engine keeps the fog of the case before.
        _engine->SetFogOfWar(ConfederateSide, c._fog);
        EXPECT_STREQ(ForecastText(*_engine).Text(), c._text) << c._weather << ' ' << c._fog;
    }
    // Past the last entry's date nothing follows.
    _engine->_weather = 1;
    // At 11:00 the entries for 9:00 and 10:00 are both over. The text then stops after the label
    // and does not say "Unchanged", which belongs to the end of the list.
    _engine->SetDate(Date(1863, 5, 14, 11, 0));
    EXPECT_STREQ(ForecastText(*_engine).Text(), "Current Weather: Morning Mist\r\n\r\nForecast: ");
}

TEST_F(StatusReports, TheVictoryDialogsValues)
{
    _engine->_lost_infantry = {120, 40};
    // The dialog has one template with leader losses and one without. Its object name says which
    // was taken, and the hook is registered under that name.
    for (bool leaders : {false, true}) {
        VictoryDialog dialog(_engine.get(), nullptr, leaders);
        EXPECT_EQ(dialog.objectName().toStdString(), leaders ? "VictoryLeader" : "VictoryDialog");
        SetDialogHook(dialog.objectName(), [&](QDialog &shown) {
            // The expected figures come from the engine and the scoring functions, so this checks
            // that each value lands in the right control and not how it is worked out.
            const LossSummaryResult losses = _engine->LossSummary();
            EXPECT_EQ(ControlText(&shown, 104), QString::number(losses._infantry_lost[0]));
            EXPECT_EQ(ControlText(&shown, 113), QString::number(losses._infantry_lost[1]));
            EXPECT_EQ(ControlText(&shown, 108), QString::number(losses._infantry_points[0]));
            EXPECT_EQ(ControlText(&shown, 101), "Union");
            EXPECT_EQ(ControlText(&shown, 122), "-300");
            EXPECT_EQ(ControlText(&shown, 125), "200");
            const int first = _engine->_pdata._first_side;
            const int score = VictoryScore(*_engine, first);
            EXPECT_EQ(ControlText(&shown, 126), QString::number(score));
            EXPECT_EQ(
                ControlText(&shown, 127).toStdString(),
                ShowVictory(VictoryLevel(score, _engine->_victory_levels), first)._outcome.Str());
            // This control exists only in the template with leaders, so its absence is checked as
            // well.
            EXPECT_EQ(FindControl(&shown, 107) != nullptr, leaders);
            return IDOK;
        });
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    }
}

} // namespace
