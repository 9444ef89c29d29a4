// The hex information panel: selection and its callback, scrolling the boxes, the terrain lines,
// the unit and leader boxes, the tab view, both layouts, the pictures it takes and its surface.

#include "tests/info/PanelKit.h"

#include <QGuiApplication>
#include <QImage>
#include <QListWidget>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tests work out their probe points from these sizes instead of reading them from the panel,
// so a change to the panel's layout has to be repeated here. In the vertical layout box i starts
// at y = 121 * (i + 1); in the horizontal one the boxes follow the terrain box from x = 121 on.
constexpr int TerrainSize = 121; // the terrain box and every box are this high
constexpr int UnitBoxWidth = 184;
constexpr int LeaderBoxWidth = 110;
constexpr int ArrowHeight = 16;
constexpr Colour White = Rgb(255, 255, 255);
constexpr Colour Attention = Rgb(255, 235, 0);
constexpr Colour Red = Rgb(235, 0, 0);
constexpr Colour Orange = Rgb(255, 128, 0);
// A single bit that the hidden unit cases or into the engine's _options, on top of the fog of war
// set per side.
constexpr int ExtremeFogOfWar = 0x4000000;

// The twelve Union counters of the sample order of battle.
const std::vector<const char *> UnionCounters = {"1.1",     "1.2.1",   "1.2.2.1", "1.2.2.2",
                                                 "1.2.2.3", "1.2.2.4", "1.2.3.1", "1.2.3.2",
                                                 "1.3.1",   "1.3.2.1", "1.3.2.2", "4"};

// Fixture of the tests that are not run from a table of cases. The engine, the panel, the callback
// counter and the drawn texts come from PanelWorld; what is added here is the geometry of the
// vertical layout, where the boxes stand in one column below the terrain box.
class HexInfoTest : public PanelWorld
{
protected:
    // The top-left corner of box i of the vertical panel, all boxes from the first shown.
    static QPoint VerticalBox(int i) { return {0, TerrainSize * (i + 1)}; }
    // Turns a box's corner into the rectangle that Find() searches, so that a text is looked for
    // in one box and not in its neighbour. BoxArea(VerticalBox(0)) gives {0, 121, 184, 242}. The
    // height is the same for unit and leader boxes; a leader box in the horizontal layout is
    // narrower and needs its own width.
    static XCRect BoxArea(QPoint corner, int width = UnitBoxWidth)
    {
        return {corner.x(), corner.y(), corner.x() + width, corner.y() + TerrainSize};
    }
};

TEST_F(HexInfoTest, ClickingABoxTwiceLeavesItUnselectedAndCallsBackTwice)
{
    Place("1.2.2.3", 3, 3);
    Place("1.2.2.4", 3, 3);
    Place("1.2.3.2", 3, 3);
    OpenPanel();
    _panel->SetHex(3, 3);
    ASSERT_EQ(_panel->UnitList()->count(), 3);
    // A point well inside the second box: (0, 242) plus (40, 60) gives (40, 302).
    const QPoint second = VerticalBox(1) + QPoint(40, 60);
    Click(second);
    EXPECT_EQ(_panel->SelectedIndices(), std::vector<int>({1}));
    EXPECT_EQ(_calls._calls, 1);
    // Column 1 of the box sheet: selected, Union.
    EXPECT_EQ(Pixel(180, VerticalBox(1).y() + 118), (ProbeHit{"Info/Unitbox.bmp", 1}));
    // The probe point (180, 118) lies in the frame at the box's lower right, where no statistic or
    // name is drawn, so it reads the box sheet itself. Column 0 here shows that the click on the
    // second box left the first one unselected.
    EXPECT_EQ(Pixel(180, VerticalBox(0).y() + 118), (ProbeHit{"Info/Unitbox.bmp", 0}));
    Click(second);
    EXPECT_TRUE(_panel->SelectedIndices().empty());
    EXPECT_EQ(_calls._calls, 2);
    EXPECT_EQ(Pixel(180, VerticalBox(1).y() + 118), (ProbeHit{"Info/Unitbox.bmp", 0}));
    // Below the last box and on the terrain box: nothing.
    Click(VerticalBox(3) + QPoint(40, 60));
    // The point is above y = 121, so it belongs to the terrain box. The count of 2 below must stay
    // as it was after the two clicks on the second unit.
    Click({40, 60});
    EXPECT_EQ(_calls._calls, 2);
}

TEST_F(HexInfoTest, SelectionOperationsCallBackAndARedrawKeepsTheSelection)
{
    for (const char *path : {"1.2.2.3", "1.2.2.4", "1.2.3.2"})
        Place(path, 3, 3);
    OpenPanel();
    // Three units stand in the hex, so 2 is the one valid index. 7 and -1 lie outside the list and
    // must be dropped without disturbing the valid one.
    const int chosen[] = {2, 7, -1};
    _panel->SetHexAndSelection(3, 3, chosen, 3);
    EXPECT_EQ(_panel->SelectedIndices(), std::vector<int>({2}));
    // A selection handed in together with the hex is not reported back; the count starts from the
    // operations that follow.
    EXPECT_EQ(_calls._calls, 0);
    _panel->ToggleSelectAll();
    EXPECT_EQ(_panel->SelectedIndices(), std::vector<int>({0, 1, 2}));
    // Every unit already selected: the double click clears the selection.
    _panel->ToggleSelectAll();
    EXPECT_TRUE(_panel->SelectedIndices().empty());
    _panel->SelectUnit(1);
    _panel->SelectUnit(0);
    // The units were selected in the order 1, 0 but come back in ascending order.
    EXPECT_EQ(_panel->SelectedIndices(), std::vector<int>({0, 1}));
    // With the argument 1 just the first of the two selected indices comes back.
    EXPECT_EQ(_panel->SelectedIndices(1), std::vector<int>({0}));
    // Output() and the resize both draw the panel again. The selection must come through both, and
    // neither may add to the callback count checked below.
    _panel->Output();
    _panel->resize(188, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(_panel->SelectedIndices(), std::vector<int>({0, 1}));
    _panel->DeselectAll();
    EXPECT_TRUE(_panel->SelectedIndices().empty());
    // Two calls of ToggleSelectAll(), two of SelectUnit() and one of DeselectAll() make five.
    // Setting the hex, the redraw and the resize contribute nothing.
    EXPECT_EQ(_calls._calls, 5);
    // A new hex starts without a selection.
    _panel->SelectUnit(2);
    // The coordinates are the same as before, so it is the call of SetHex() that drops the
    // selection, not a change of hex.
    _panel->SetHex(3, 3);
    EXPECT_TRUE(_panel->SelectedIndices().empty());
}

TEST_F(HexInfoTest, AHexWhoseUnitsAreHiddenGivesAnEmptyList)
{
    Place("2.2", 3, 3);
    Place("2.3", 3, 3);
    _engine.SetFogOfWar(1, true);
    OpenPanel();
    // Both indices would be valid if the two units were listed. Since fog of war keeps them out of
    // the list, there is nothing for the indices to refer to and the selection must stay empty.
    const int all[] = {0, 1};
    _texts.clear();
    _panel->SetHexAndSelection(3, 3, all, 2);
    EXPECT_EQ(_panel->UnitList()->count(), 0);
    EXPECT_TRUE(_panel->SelectedIndices().empty());
    // The click falls where the first box would be. Neither it nor the toggle may find a unit to
    // select in an empty list.
    Click(VerticalBox(0) + QPoint(40, 60));
    _panel->ToggleSelectAll();
    EXPECT_TRUE(_panel->SelectedIndices().empty());
    // Nothing shows below the terrain box: the hex is not in contact.
    EXPECT_EQ(Pixel(100, VerticalBox(0).y() + 60)._file, "Info/BlankboxV.bmp");
    EXPECT_EQ(Find("Unknown"), nullptr);

    // In contact: one anonymous box of the hex's side, still nothing to select.
    _engine._spotted[0][3][3] = 2;
    Show(3, 3);
    EXPECT_EQ(_panel->UnitList()->count(), 0);
    // Column 2 is the unselected box of side 1, while the Union's unselected box is column 0. The
    // next probes are written as a picture's corner in the box plus a step into the picture: (10,
    // 3) plus (35, 40) for the portrait, (2, 81) plus (45, 1) for the name strip.
    EXPECT_EQ(Pixel(180, VerticalBox(0).y() + 118), (ProbeHit{"Info/Unitbox.bmp", 2}));
    EXPECT_EQ(Pixel(10 + 35, VerticalBox(0).y() + 3 + 40), (ProbeHit{"Info/Unknown.bmp", 1}));
    EXPECT_EQ(Pixel(2 + 45, VerticalBox(0).y() + 81 + 1), (ProbeHit{"Info/Unitname.bmp", 0}));
    ASSERT_NE(Find("Unknown", {0, 200, 98, 242}), nullptr);
    // "Unknown" is drawn twice in this box, once in the name strip at the left and once in the
    // column of statistics from x = 98. The two search areas meet at that x, so each call finds
    // its own copy.
    const XCDrawnText *stat = Find("Unknown", {98, 121, 184, 242});
    ASSERT_NE(stat, nullptr);
    // The first line of the statistics, where a visible unit has its number of men.
    EXPECT_EQ(stat->_rect._top, VerticalBox(0).y() + 6);
}

TEST_F(HexInfoTest, ArrowsEnableWhenBoxesOverflowAndClicksCountFromTheFirstShownBox)
{
    for (const char *path : UnionCounters)
        Place(path, 3, 3);
    // Three boxes and the arrows fit.
    OpenPanel(HexInfoPosition::Left, {188, 4 + 4 * TerrainSize + ArrowHeight + 10});
    _panel->SetHex(3, 3);
    // The y where the arrows begin: the terrain box and three unit boxes take 4 * 121 = 484
    // pixels. The probes at band + 8 hit the middle of the 16 pixel high arrows, the back arrow at
    // x = 40 and the forward one at x = 130.
    const int band = 4 * TerrainSize;
    EXPECT_TRUE(_panel->HasMoreBoxes());
    // The last letter of the picture's name gives the arrow's state: X disabled, U enabled, D held
    // down. At the first box there is nothing to scroll back to, but nine of the twelve counters
    // are still out of view.
    EXPECT_EQ(Pixel(40, band + 8), (ProbeHit{"Info/ShiftUpX.bmp", 0}));
    EXPECT_EQ(Pixel(130, band + 8), (ProbeHit{"Info/ShiftDownU.bmp", 0}));

    Press({130, band + 8});
    EXPECT_EQ(Pixel(130, band + 8), (ProbeHit{"Info/ShiftDownD.bmp", 0}));
    // The scroll happens on the release, and by one box; the press just changes the picture.
    Release({130, band + 8});
    EXPECT_EQ(_panel->FirstShownBox(), 1);
    EXPECT_EQ(Pixel(40, band + 8), (ProbeHit{"Info/ShiftUpU.bmp", 0}));
    // A press released away from the arrow scrolls nothing.
    Press({130, band + 8});
    // The release lands on the terrain box, so the press on the arrow is given up.
    Release({130, 30});
    EXPECT_EQ(_panel->FirstShownBox(), 1);
    EXPECT_EQ(_calls._calls, 0);

    // The first box shown is the second counter.
    Click(VerticalBox(0) + QPoint(40, 60));
    // Clicks are turned into indices by adding the first shown box. With that at 1, the top box
    // gives 0 + 1 = 1 and the third box gives 2 + 1 = 3.
    EXPECT_EQ(_panel->SelectedIndices(), std::vector<int>({1}));
    Click(VerticalBox(2) + QPoint(40, 60));
    EXPECT_EQ(_panel->SelectedIndices(), std::vector<int>({1, 3}));

    // Scrolled to the end, the forward arrow is disabled and a press on it does nothing.
    for (int i = 0; i < 12; ++i)
        Click({130, band + 8});
    // Twelve counters less the three shown give 9 as the last possible first box. Starting at 1,
    // eight of the twelve clicks scroll and the other four meet the disabled arrow.
    EXPECT_EQ(_panel->FirstShownBox(), 9);
    EXPECT_FALSE(_panel->HasMoreBoxes());
    EXPECT_EQ(Pixel(130, band + 8), (ProbeHit{"Info/ShiftDownX.bmp", 0}));
    Click({40, band + 8});
    EXPECT_EQ(_panel->FirstShownBox(), 8);

    // Room for every box: all are shown from the first again.
    _panel->resize(188, 4 + 13 * TerrainSize);
    // Lets pending events be handled before the new state is read. The new client height holds the
    // terrain box and twelve unit boxes, so the scroll position 8 must be given up for 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(_panel->FirstShownBox(), 0);
    EXPECT_FALSE(_panel->HasMoreBoxes());
    EXPECT_EQ(Pixel(180, VerticalBox(11).y() + 118)._file, "Info/Unitbox.bmp");
}

TEST_F(HexInfoTest, TheHorizontalLayoutScrollsSideways)
{
    for (const char *path : UnionCounters)
        Place(path, 3, 3);
    // Leaders 1.1 and 1.2.1 take leader boxes; then 1.2.2.1 and 1.2.2.2 are leaders too.
    OpenPanel(HexInfoPosition::Bottom, {4 + TerrainSize + 4 * LeaderBoxWidth + 20 + 10, 125});
    // The client is 591 pixels wide: 121 for the terrain box, 440 for four leader boxes, 20 for
    // the arrows and 10 to spare. Its height, 125 less the frame, is exactly one box.
    _panel->SetHex(3, 3);
    EXPECT_EQ(Pixel(60, 100)._file, "Info/TerrainH.bmp");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Pixel(TerrainSize + i * LeaderBoxWidth + 105, 118),
                  (ProbeHit{"Info/Leaderbox.bmp", 0}))
            << i;
    // The arrows follow the last shown box, here at x = 561. In this layout they stand one above
    // the other, the back arrow at y = 30 and the forward arrow at y = 90.
    const int arrows = TerrainSize + 4 * LeaderBoxWidth;
    EXPECT_EQ(Pixel(arrows + 10, 30), (ProbeHit{"Info/ShiftLeftX.bmp", 0}));
    EXPECT_EQ(Pixel(arrows + 10, 90), (ProbeHit{"Info/ShiftRightU.bmp", 0}));
    Click({arrows + 10, 90});
    EXPECT_EQ(_panel->FirstShownBox(), 1);
    // Three leaders' boxes from the second counter, then the arrows where the fifth would be.
    EXPECT_EQ(Pixel(TerrainSize + 3 * LeaderBoxWidth + 10, 30),
              (ProbeHit{"Info/ShiftLeftU.bmp", 0}));
    // The third box shown, which is index 1 + 2 = 3. The counter after it is a unit whose box of
    // 184 pixels no longer fits, which is why the arrows have moved left to x = 451.
    Click({TerrainSize + 2 * LeaderBoxWidth + 50, 60});
    EXPECT_EQ(_panel->SelectedIndices(), std::vector<int>({3}));
    // Wider by a unit box: the fifth counter, a unit, takes a unit box.
    _panel->resize(4 + TerrainSize + 3 * LeaderBoxWidth + UnitBoxWidth + 20, 125);
    QCoreApplication::processEvents();
    // A wider panel keeps its scroll position as long as some boxes still do not fit; the vertical
    // test above shows the return to 0 once they do.
    EXPECT_EQ(_panel->FirstShownBox(), 1);
    EXPECT_EQ(Pixel(TerrainSize + 2 * LeaderBoxWidth + 105, 118),
              (ProbeHit{"Info/Leaderbox.bmp", 1}));
    // The unit box starts at 121 + 3 * 110 = 451, and 180 pixels further is its frame. The client
    // is exactly wide enough for it and the 20 pixels of arrows.
    EXPECT_EQ(Pixel(TerrainSize + 3 * LeaderBoxWidth + 180, 118),
              (ProbeHit{"Info/Unitbox.bmp", 0}));
}

// ---------------------------------------------------------------- terrain lines

struct TerrainLine
{
    int _line;
    std::string _text;
    Colour _colour;
    // Lets a whole vector of lines be compared in one expectation, order included.
    bool operator==(const TerrainLine &) const = default;
};

// GoogleTest picks this up to print a line when a comparison fails. std::hex stays in force on the
// stream, so std::dec has to follow the colour, or the next line's number would be printed in
// hexadecimal.
std::ostream &operator<<(std::ostream &out, const TerrainLine &line)
{
    return out << line._line << " \"" << line._text << "\" " << std::hex << line._colour
               << std::dec;
}

// One hex to describe. The name becomes part of the test's name, so it must be unique in the table
// and made of letters and digits. The setup changes the engine before the panel is opened, and the
// same lines are expected in both layouts.
struct TerrainCase
{
    const char *_name;
    std::function<void(Control &)> _setup;
    std::vector<TerrainLine> _lines;
};

// The six lines of an open hex, starting at line number from. Plain(2) numbers them 2 to 7 and so
// leaves the whole first row to a heading such as "SPOTTED", whose right half stays empty.
std::vector<TerrainLine> Plain(int from = 0, const char *ammo = "240/160")
{
    return {{from, "Clear", White},   {from + 1, "-10%", White}, {from + 2, "Elevation", White},
            {from + 3, "0ft", White}, {from + 4, "Ammo", White}, {from + 5, ammo, White}};
}

// Joins two runs of lines without renumbering them, so the caller gives the right numbers in both.
// They must also be in drawing order, since the vectors are compared element by element. The first
// run is taken by value and extended, which leaves the caller's copy alone.
std::vector<TerrainLine> Plus(std::vector<TerrainLine> lines, const std::vector<TerrainLine> &more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// Sets up the objective in (3, 3), the hex the terrain cases show. first and second are the values
// drawn on either side of the slash with TwoValues; with OneValue the line reads "3Pts" for the
// pair 3 and 2.
void SetObjective(Control &engine, int owner, int first, int second, int kind)
{
    Objective &objective = engine._objectives[3][3];
    objective._owner = owner;
    objective._value = {first, second};
    objective._single = kind;
}

// The table is a static inside the function, so it is built when the suite below first asks for
// it, and the returned reference stays valid. The setups capture nothing and act on the engine
// they are handed, so one case cannot pass engine state to another through them.
const std::vector<TerrainCase> &TerrainCases()
{
    static const std::vector<TerrainCase> cases = {
        {"Plain", [](Control &) {}, Plain()},
        {"SpottedShiftsTheLines",
         [](Control &e) {
             e.AddUnit(Counter(e._ob.FindItem("1.2.2.3")), 3, 3);
             // The value 1 for the other side brings up the heading. The next case sets 2, which
             // is contact, and there the lines must start at 0 as usual.
             e._spotted[1][3][3] = 1;
         },
         Plus({{0, "SPOTTED", Attention}}, Plain(2))},
        {"ContactIsNotSpotted",
         [](Control &e) {
             e.AddUnit(Counter(e._ob.FindItem("1.2.2.3")), 3, 3);
             e._spotted[1][3][3] = 2;
         },
         Plain()},
        {"BridgeSeen",
         [](Control &e) {
             e._bridges[3][3] = Bridge{DirectionSet(DirectionUp), 12};
         },
         {{0, "BRIDGE", White},
          {1, "12", White},
          {2, "Elevation", White},
          {3, "0ft", White},
          {4, "Ammo", White},
          {5, "240/160", White}}},
        {"BridgeUnseenAndAHiddenSidesAmmunition",
         [](Control &e) {
             e._bridges[3][3] = Bridge{DirectionSet(DirectionUp), 12};
             e.SetFogOfWar(0, true);
         },
         {{0, "BRIDGE", White},
          {1, "??", White},
          {2, "Elevation", White},
          {3, "0ft", White},
          {4, "Ammo", White},
          {5, "?/160", White}}},
        {"BothAmmunitionPoolsHidden",
         [](Control &e) {
             e.SetFogOfWar(0, true);
             e.SetFogOfWar(1, true);
         },
         {{0, "Clear", White},
          {1, "-10%", White},
          {2, "Elevation", White},
          {3, "0ft", White},
          {4, "Ammo", White},
          {5, "?/?", White}}},
        {"ExitObjectiveStoredAsMinusSix",
         [](Control &e) { SetObjective(e, 0, -6, 0, Objective::TwoValues); },
         Plus(Plain(), {{6, "Exit", Attention}, {7, "5/0", Attention}})},
        {"ExitOfAHiddenOwner",
         [](Control &e) {
             // The stored -6 both marks an exit and carries its value, which the case above shows
             // as 5: the sign is turned and one is taken off. Here the owner is hidden, so a lone
             // "?" replaces the pair, and the owner's ammunition is masked as well.
             SetObjective(e, 1, -6, 0, Objective::TwoValues);
             e.SetFogOfWar(1, true);
         },
         Plus(Plain(0, "240/?"), {{6, "Exit", Attention}, {7, "?", Attention}})},
        {"ObjectiveInPoints", [](Control &e) { SetObjective(e, 1, 3, 2, Objective::OneValue); },
         Plus(Plain(), {{6, "Objective", Attention}, {7, "3Pts", Attention}})},
        {"ObjectiveByTurn",
         [](Control &e) {
             SetObjective(e, 0, 0, 0, Objective::TwoValues);
             // One list of values per side, with an entry for each turn counted from 1. Turn 2
             // takes the second entry of both, 7 and 2, in place of the plain values 0 and 0.
             e._objectives[3][3]._turn_values = {std::vector<int>{4, 7}, std::vector<int>{1, 2}};
             e.SetTurn(2);
         },
         Plus(Plain(), {{6, "Objective", Attention}, {7, "7/2", Attention}})},
        {"SupplySource", [](Control &e) { e._source[3][3] = 1; },
         Plus(Plain(), {{6, "Source", White}, {7, "Rebel", White}})},
        {"ObjectiveThenSourceThenWorks",
         [](Control &e) {
             SetObjective(e, 0, 2, 1, Objective::TwoValues);
             e._source[3][3] = 0;
             e.SetHexFlags(3, 3, HexAbatis);
             e._pdata._abatis_fire = 15;
         },
         Plus(Plain(), {{6, "Objective", Attention},
                        {7, "2/1", Attention},
                        {8, "Source", White},
                        {9, "Union", White},
                        {10, "ABATIS", Attention},
                        {11, "15", Attention}})},
        {"AbatisWithoutValue",
         [](Control &e) {
             e.SetHexFlags(3, 3, HexAbatis);
             // A value of zero is left out altogether, so the name stands alone in its row.
             e._pdata._abatis_fire = 0;
         },
         Plus(Plain(), {{6, "ABATIS", Attention}})},
        {"Trench",
         [](Control &e) {
             e.SetHexFlags(3, 3, HexTrench);
             e._pdata._trench_fire = 20;
         },
         Plus(Plain(), {{6, "TRENCH", Attention}, {7, "20", Attention}})},
        {"WorksUnseenAreNotNamed",
         [](Control &e) {
             e.SetHexFlags(3, 3, HexTrench);
             // Both sides are hidden and no counter stands in the hex. The trench must then leave
             // no trace, not even a name without its value; the lines are the same as for an open
             // hex with both pools masked.
             e.SetFogOfWar(0, true);
             e.SetFogOfWar(1, true);
         },
         {{0, "Clear", White},
          {1, "-10%", White},
          {2, "Elevation", White},
          {3, "0ft", White},
          {4, "Ammo", White},
          {5, "?/?", White}}},
        {"MineOnlyInTheEditorBuild", [](Control &e) { e.SetHexFlags(3, 3, HexMine); }, Plain()},
        {"MineInTheEditorBuild",
         [](Control &e) {
             e.SetHexFlags(3, 3, HexMine);
             // The switch lies outside the engine object. The flag on the hex is the same as in
             // the case before, where no line is shown for it.
             ScenarioEditorBuild = true;
         },
         Plus(Plain(), {{6, "MINE", Attention}})},
        {"TorpedoOnWater",
         [](Control &e) {
             // The same flag on the hex reads "TORPEDO" instead of "MINE" once the terrain is
             // water. The combat value is set to zero here so that the second line is a known
             // "0%".
             e.SetTerrain(3, 3, TerrainWater);
             e._pdata._terrain_combat[TerrainWater] = 0;
             e.SetHexFlags(3, 3, HexMine);
             ScenarioEditorBuild = true;
         },
         {{0, "Water", White},
          {1, "0%", White},
          {2, "Elevation", White},
          {3, "0ft", White},
          {4, "Ammo", White},
          {5, "240/160", White},
          {6, "TORPEDO", Attention}}},
        {"AllDisruption", [](Control &e) { e._pdata._terrain_flags[TerrainClear] = 0x4 | 0x1; },
         Plus(Plain(), {{6, "All Disruption", Attention}})},
        {"LineAndCavalryDisruption",
         [](Control &e) { e._pdata._terrain_flags[TerrainClear] = 0x3; },
         Plus(Plain(), {{6, "Line/Cav Disrupt", Attention}})},
        {"LineDisruption", [](Control &e) { e._pdata._terrain_flags[TerrainClear] = 0x1; },
         Plus(Plain(), {{6, "Line Disruption", Attention}})},
        {"CavalryDisruption", [](Control &e) { e._pdata._terrain_flags[TerrainClear] = 0x2; },
         Plus(Plain(), {{6, "Cav Disruption", Attention}})},
    };
    return cases;
}

class TerrainLinesTest : public PanelWorld, public ::testing::WithParamInterface<TerrainCase>
{
protected:
    // The terrain lines as drawn: line n in row n / 2, even lines left, odd lines right.
    std::vector<TerrainLine> Lines(bool vertical) const
    {
        // The terrain box is centred over the wider unit boxes in the vertical layout: (184 - 121)
        // / 2 gives 31. In the horizontal layout it starts at the left edge.
        const int left = vertical ? (UnitBoxWidth - TerrainSize) / 2 : 0;
        const int height = vertical ? 13 : 14;
        std::vector<TerrainLine> lines;
        for (const XCDrawnText &t : Shown()) {
            // The lines are told from other texts by their exact left and right ends, 9 and 112
            // pixels into the terrain box. In the vertical layout those are x = 40 and x = 143.
            if (t._rect._left != left + 9 || t._rect._right != left + 112) continue;
            EXPECT_EQ(t._rect.Height(), height);
            const int row = (t._rect._top - 7) / height;
            EXPECT_EQ(t._rect._top, 7 + row * height);
            const bool right = (t._alignment & DT_RIGHT) != 0;
            lines.push_back({2 * row + (right ? 1 : 0), t._text.toStdString(), t._colour});
        }
        return lines;
    }
};

TEST_P(TerrainLinesTest, NamesTheHexInBothLayouts)
{
    // The defaults come before the case's own setup, which may override them: -10 is the "-10%" of
    // Plain(). The terrain flags are cleared because they add a disruption line: 0x1 for line, 0x2
    // for cavalry, one joint line for both, while 0x4 gives "All Disruption" even beside 0x1.
    _engine._pdata._terrain_combat[TerrainClear] = -10;
    _engine._pdata._terrain_flags[TerrainClear] = 0;
    GetParam()._setup(_engine);
    OpenPanel(HexInfoPosition::Right);
    Show(3, 3);
    EXPECT_EQ(Lines(true), GetParam()._lines);
    // The same panel is moved to the other layout, so this also checks that nothing of the
    // vertical geometry is left behind.
    _panel->SetPosition(HexInfoPosition::Top);
    _panel->resize(1000, 125);
    Show(3, 3);
    EXPECT_EQ(Lines(false), GetParam()._lines);
}

INSTANTIATE_TEST_SUITE_P(HexInfo, TerrainLinesTest, ::testing::ValuesIn(TerrainCases()),
                         [](const auto &info) { return std::string(info.param._name); });

// The widest values the shipped and generated battles hold stay clear of their names and inside
// their rows, in both layouts: the name's part of the row is the same picture as beside a short
// value, and nothing is drawn past the row's end.
TEST_F(HexInfoTest, WideValuesStayClearOfTheirNames)
{
    struct Case
    {
        const char *_what;
        std::array<int, 2> _pools;
        int _elevation_level;
    };
    const Case cases[] = {
        {"the pools bench250 starts with", {12282, 11636}, 0},
        {"the pools bench120 starts with", {3927, 3800}, 0},
        {"five digits a side", {99999, 99999}, 0},
        {"a four-digit elevation", {240, 160}, 250},
    };
    _engine._pdata._terrain_combat[TerrainClear] = -10;
    // The strip of the terrain box that belongs to one row. Row 2 of the vertical layout runs from
    // 7 + 2 * 13 = 33 to 47, the last pixel row being there for the shadow.
    const auto row_band = [](const XCRect &area, int row, bool vertical) {
        const int h = vertical ? 13 : 14;
        const int top = area._top + 7 + row * h;
        // The shadow falls a pixel below and right of the row.
        return XCRect{area._left, top, area._right, top + h + 1};
    };
    for (const bool vertical : {true, false}) {
        OpenPanel(vertical ? HexInfoPosition::Left : HexInfoPosition::Top,
                  vertical ? QSize(188, 800) : QSize(1000, 125));
        const XCRect area = vertical ? XCRect{(UnitBoxWidth - TerrainSize) / 2, 0,
                                              (UnitBoxWidth + TerrainSize) / 2, TerrainSize}
                                     : XCRect{0, 0, TerrainSize, TerrainSize};
        // The baseline with short values. It is drawn anew for each layout because the rows have
        // another height and place there.
        _engine._artillery_ammo = {240, 160};
        _engine.SetElevationLevel(3, 3, 0);
        Show(3, 3);
        // A deep copy, so that drawing the wide values later cannot change the picture they are
        // compared with.
        const QImage narrow = _panel->Surface()->Image().copy();
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c._what) + (vertical ? ", vertical" : ", horizontal"));
            _engine._artillery_ammo = c._pools;
            _engine.SetElevationLevel(3, 3, c._elevation_level);
            Show(3, 3);
            const QImage wide = _panel->Surface()->Image();
            // Row 0 holds the terrain's name and combat value and is the same in every case, so it
            // is not looked at.
            for (const auto &[row, name] : {std::pair{1, "Elevation"}, std::pair{2, "Ammo"}}) {
                const XCDrawnText *drawn = Find(QString::fromLatin1(name));
                ASSERT_NE(drawn, nullptr) << name;
                const XCRect band = row_band(area, row, vertical);
                // The name, its shadow and two pixels of room after it.
                const int name_end =
                    drawn->_rect._left + drawn->_font.Metrics().horizontalAdvance(drawn->_text) + 3;
                int changed_in_name = 0;
                int changed_past_row = 0;
                int changed_in_value = 0;
                for (int y = band._top; y < band._bottom; ++y) {
                    for (int x = band._left; x < band._right; ++x) {
                        if (wide.pixel(x, y) == narrow.pixel(x, y)) continue;
                        // A changed pixel is counted by where it lies: on the name, beyond the
                        // row's end, or between them in the value. The column at 112 itself still
                        // counts as value, since the shadow reaches one pixel past the text.
                        if (x < name_end)
                            ++changed_in_name;
                        else if (x > area._left + 112)
                            ++changed_past_row;
                        else
                            ++changed_in_value;
                    }
                }
                EXPECT_EQ(changed_in_name, 0) << name;
                EXPECT_EQ(changed_past_row, 0) << name;
                // Tells whether this row's value differs from the baseline at all. The cases with
                // large pools leave the elevation at 0, so their row 1 must not be expected to
                // change. Where the value does differ, some change is demanded, or the two zero
                // checks would pass on a picture that was not redrawn.
                const bool other =
                    row == 1 ? c._elevation_level != 0 : c._pools != std::array<int, 2>{240, 160};
                if (other) {
                    EXPECT_GT(changed_in_value, 0) << name;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- unit boxes

struct BoxText
{
    std::string _text;
    Colour _colour;
    int _top; // from the box's top; -1 for anywhere in the box
};

// One unit to show. Texts in _shown must be found in the first unit box with their colour and,
// where given, their height; texts in _absent must not be found there, which proves that a banner
// or name was held back and not merely joined by another.
struct UnitBoxCase
{
    const char *_name;
    std::function<void(Control &)> _setup; // the box shown is the top counter of (3, 3)
    std::vector<BoxText> _shown;
    std::vector<std::string> _absent;
};

// The counter at the head of the list in (3, 3), by reference, so the setups can change it in
// place. A unit must have been put there first.
Counter &Top(Control &e)
{
    return e._units[3][3].Head()->_value;
}

// Adds a fresh counter for an item of the order of battle. The table's setups are plain functions
// on the engine and use this in place of the fixture's Place().
void Put(Control &e, const char *path, int x = 3, int y = 3)
{
    e.AddUnit(Counter(e._ob.FindItem(path)), x, y);
}

// The Union infantry of 450 men, hidden by fog of war and seen by the enemy.
void HiddenIndiana(Control &e)
{
    Put(e, "1.2.2.3");
    e.SetFogOfWar(0, true);
    // The value 1 gives the enemy a box with the masked strength. With 2, as in the test of hidden
    // units above, the panel shows just an anonymous box.
    e._spotted[1][3][3] = 1;
}

// The heights follow a fixed grid in the box: statistics at 6, 20, 34, 48, 62 and 76, the
// formation state at 98, and banners at 25, 41 and 57 with a fourth at 9.
const std::vector<UnitBoxCase> &UnitBoxCases()
{
    static const std::vector<UnitBoxCase> cases = {
        {"FullStrengthUnmoved",
         [](Control &e) { Put(e, "1.2.2.3"); },
         {{"450 Men", White, 6},
          {"Strength 100%", White, 20},
          {"Quality D", White, 34},
          {"Range 8", White, 48},
          {"Movement 8", White, 62},
          {"Fatigue 0", White, 76},
          {"Line", White, 98},
          {"19th Indiana", White, -1},
          {"Iron Brigade", White, -1}},
         {}},
        {"LossesMovementAndFatigue",
         [](Control &e) {
             Put(e, "1.2.2.3");
             // 300 of 450 men are 66.7 percent, shown as 66, so the figure is cut and not rounded.
             // The movement left is 8 - 3 = 5. The reduced numbers of men and movement turn to the
             // attention colour, while the percentage stays white.
             Top(e)._strength = 300;
             Top(e)._movement_used = 3;
             Top(e)._fatigue = 350;
         },
         {{"300 Men", Attention, 6},
          {"Strength 66%", White, 20},
          {"Movement 5", Attention, 62},
          {"Fatigue 350", Rgb(235, 235, 0), 76}},
         {}},
        {"FreshFatigue",
         [](Control &e) {
             Put(e, "1.2.2.3");
             Top(e)._fatigue = 100;
         },
         {{"Fatigue 100", Rgb(0, 235, 0), 76}},
         {}},
        {"MaximumFatigue",
         [](Control &e) {
             Put(e, "1.2.2.3");
             // The limit is read from the parameter data, so the case holds whatever its value. At
             // the limit the words replace the number.
             Top(e)._fatigue = e._pdata._max_fatigue;
         },
         {{"Max Fatigue", Rgb(255, 206, 41), 76}},
         {}},
        {"HiddenUnitOfFourHundredFifty",
         HiddenIndiana,
         {{"4XX Men", White, 6},
          {"Strength ?", White, 20},
          {"Quality ?", White, 34},
          {"Range ?", White, 48},
          {"Movement ?", White, 62},
          {"Fatigue ?", White, 76},
          {"Unknown", White, -1}},
         {"19th Indiana", "Iron Brigade"}},
        {"HiddenUnitMaskedUnderExtremeFogInTheWoods",
         [](Control &e) {
             HiddenIndiana(e);
             // The option alone is not enough to mask the first digit: the case after this one
             // sets it in open terrain and still expects "4XX Men". The forest makes the
             // difference.
             e._options |= ExtremeFogOfWar;
             e.SetTerrain(3, 3, TerrainForest);
         },
         {{"XXX Men", White, 6}},
         {"4XX Men"}},
        {"HiddenUnitNotMaskedInTheOpen",
         [](Control &e) {
             HiddenIndiana(e);
             e._options |= ExtremeFogOfWar;
         },
         {{"4XX Men", White, 6}},
         {}},
        {"HiddenGunsShowTheirNumber",
         [](Control &e) {
             Put(e, "1.2.2.4");
             // Ordinary fog masks the last two digits of the men but leaves the guns at their
             // exact number. The next case hides the guns' number too, with the extreme option and
             // a trench in the hex.
             e.SetFogOfWar(0, true);
             e._spotted[1][3][3] = 1;
         },
         {{"6 Guns", White, 6}, {"Strength ?", White, 20}},
         {}},
        {"HiddenGunsInATrenchUnseen",
         [](Control &e) {
             Put(e, "1.2.2.4");
             e.SetFogOfWar(0, true);
             e._spotted[1][3][3] = 1;
             e._options |= ExtremeFogOfWar;
             e.SetHexFlags(3, 3, HexTrench);
         },
         {{"X Guns", White, 6}},
         {}},
        {"RoutedGunboatIsDisabled",
         [](Control &e) {
             Put(e, "3");
             Top(e).SetFlags(CounterRouted);
         },
         {{" DISABLED ", Red, 25}, {"Quality D2", White, 34}},
         {" ROUTED "}},
        {"DisruptedGunboatIsDamaged",
         [](Control &e) {
             Put(e, "3");
             Top(e).SetFlags(CounterDisrupted);
         },
         {{" DAMAGED ", Red, 25}},
         {" DISRUPTED "}},
        {"DisruptedUncrewedGunsShowOnlyUncrewed",
         [](Control &e) {
             Put(e, "1.2.2.4");
             // With both flags set, the missing crew takes the place of the disruption, and just
             // one banner is drawn.
             Top(e).SetFlags(CounterDisrupted | CounterUncrewed);
         },
         {{" UNCREWED ", Orange, 25}},
         {" DISRUPTED "}},
        {"FourBannersInTheirSlots",
         [](Control &e) {
             Put(e, "1.2.2.3");
             // The first three banners fill the slots downwards from 25, and the fourth goes above
             // them to 9. The column is no banner: it is named in the line at 98 and takes no
             // slot.
             Top(e).SetFlags(CounterRouted | CounterLowAmmo | CounterIsolated |
                             CounterBuildingWorks | CounterColumn);
         },
         {{" ROUTED ", Red, 25},
          {" LOW AMMO ", Orange, 41},
          {" ISOLATED ", Red, 57},
          {" Entrenching ", White, 9},
          {"Column", White, 98}},
         {}},
        {"BannersMoveUpWhenASlotIsEmpty",
         [](Control &e) {
             Put(e, "1.2.2.3");
             Top(e).SetFlags(CounterFixed | CounterBuildingWorks);
         },
         {{" FIXED ", Orange, 25}, {" Breastworks ", White, 41}},
         {}},
        {"HiddenUnitsKeepTheirAmmunitionAndFixedToThemselves",
         [](Control &e) {
             HiddenIndiana(e);
             // Two of the three flags are withheld from the enemy. The remaining banner takes the
             // first slot, so no gap gives away that something was left out.
             Top(e).SetFlags(CounterOutOfAmmo | CounterFixed | CounterIsolated);
         },
         {{" ISOLATED ", Red, 25}},
         {" NO AMMO ", " FIXED "}},
        {"SpikedGunsAndRepairs",
         [](Control &e) {
             Put(e, "1.2.2.4");
             // Spiked guns are not called uncrewed as well, although both flags are set. The
             // repair then moves up to the second slot.
             Top(e).SetFlags(CounterSpiked | CounterUncrewed | CounterRepairingBridge);
         },
         {{" SPIKED ", Orange, 25}, {" Repairing ", White, 41}, {"Unlimbered", White, 98}},
         {" UNCREWED "}},
        {"DismountingCavalry",
         [](Control &e) {
             Put(e, "2.2");
             Top(e).SetFlags(CounterDismounting | CounterColumn);
         },
         {{" Dismounting ", White, 25}, {"Mounted", White, 98}, {"Range 5", White, 48}},
         {}},
        {"FirePhaseOfThePhasingSide",
         [](Control &e) {
             Put(e, "1.2.2.3");
             e.SetPhase(OffensiveFirePhase);
             Top(e).SetFlags(CounterFired);
         },
         {{"Has Fired", Attention, 62}},
         {}},
        {"FirePhaseOfTheOtherSideShowsMovement",
         [](Control &e) {
             Put(e, "1.2.2.3");
             e.SetPhase(OffensiveFirePhase);
             // The counter is still Union but the side is now 1, so it is not the phasing side's
             // fire phase for this unit and the line keeps its movement. In the case above the
             // same line, at 62, reports the firing.
             e.SetSide(1);
         },
         {{"Movement 8", White, 62}},
         {}},
        {"MeleePhase",
         [](Control &e) {
             Put(e, "1.2.2.3");
             e.SetPhase(MeleePhase);
             Top(e).SetFlags(CounterMeleed);
         },
         {{"Has Meleed", Attention, 62}},
         {}},
        {"MovementInBoats",
         [](Control &e) {
             Put(e, "1.2.2.3");
             Top(e).SetFlags(CounterInBoats);
         },
         {{"Movement 8B", White, 62}},
         {}},
        {"SupplyWagonHasNoQuality",
         [](Control &e) {
             Put(e, "4");
             Top(e).SetFlags(CounterColumn); // as on every wagon read from a battle
         },
         {{"800 Supplies", White, 6}, {"Strength 100%", White, 20}, {"Column", White, 98}},
         {"Quality D", "Quality F"}},
    };
    return cases;
}

// Kept apart from HexInfoTest because it takes a parameter. Two tests share it, so a new entry in
// the table is checked both for its texts and for its lines staying inside the frame.
class UnitBoxTest : public PanelWorld, public ::testing::WithParamInterface<UnitBoxCase>
{};

TEST_P(UnitBoxTest, ShowsTheUnit)
{
    GetParam()._setup(_engine);
    OpenPanel();
    Show(3, 3);
    // The first box below the terrain box. The searches are limited to it so that a text drawn
    // elsewhere in the panel cannot satisfy a case or spoil an absence check.
    const XCRect box = {0, TerrainSize, UnitBoxWidth, 2 * TerrainSize};
    for (const BoxText &expected : GetParam()._shown) {
        const XCDrawnText *text = Find(QString::fromStdString(expected._text), box);
        ASSERT_NE(text, nullptr) << expected._text;
        EXPECT_EQ(text->_colour, expected._colour) << expected._text;
        if (expected._top >= 0) {
            EXPECT_EQ(text->_rect._top - box._top, expected._top) << expected._text;
        }
    }
    for (const std::string &absent : GetParam()._absent)
        EXPECT_EQ(Find(QString::fromStdString(absent), box), nullptr) << absent;
}

// The lines at the box's right (the statistics and the formation state) end, shadow included,
// inside the frame of the box picture (its last 4 pixels): "Strength 100%" must not run into it.
TEST_P(UnitBoxTest, ItsLinesEndInsideTheBoxFrame)
{
    constexpr int StatLeft = 98;
    constexpr int BoxFrame = 4;
    GetParam()._setup(_engine);
    OpenPanel();
    Show(3, 3);
    const XCRect box = {0, TerrainSize, UnitBoxWidth, 2 * TerrainSize};
    int lines = 0;
    // The full list of texts is used here, because the limit has to hold for the shadow too, and
    // that is the copy that reaches furthest right.
    for (const XCDrawnText &text : _texts) {
        // Picks the lines that start at or right of x = 98 and whose top is in the first box. The
        // name strips and banners further left are not held to this limit.
        if (!text._formatted || text._rect._left < box._left + StatLeft ||
            text._rect._top < box._top || text._rect._top >= box._bottom)
            continue;
        ++lines;
        // The black shadow, one pixel right of the coloured copy, is among the texts.
        const int right = text._rect._left + text._font.Metrics().horizontalAdvance(text._text);
        // The box ends at 184, so the text may reach 180 at most. The width is measured with the
        // font the line was drawn in, including any condensing.
        EXPECT_LE(right, box._right - BoxFrame)
            << text._text.toStdString() << " at stretch " << text._font.Stretch();
    }
    // Guards the loop: if the filter matched nothing, the test would otherwise pass without having
    // checked a line.
    EXPECT_GT(lines, 0);
}

INSTANTIATE_TEST_SUITE_P(HexInfo, UnitBoxTest, ::testing::ValuesIn(UnitBoxCases()),
                         [](const auto &info) { return std::string(info.param._name); });

TEST_F(HexInfoTest, ACapturedEnemyShowsItsRangeEvenWhenItsSideIsHidden)
{
    Place("1.2.2.3", 3, 3);
    Place("2.4", 3, 3);
    Place("2.3", 3, 3);
    // At() counts from 1 here in the order of placing, so 3 is the last counter placed, 2.3. The
    // battery 2.4 gets no flag; it shares the hex with a Union regiment and shows as captured.
    At(3, 3, 3).SetFlags(CounterOverrun);
    _engine.SetFogOfWar(1, true);
    OpenPanel();
    Show(3, 3);
    const XCRect battery = BoxArea(VerticalBox(1));
    ASSERT_NE(Find("Range 14", battery), nullptr);
    ASSERT_NE(Find("Horse Battery", battery), nullptr);
    const XCDrawnText *captured = Find(" CAPTURED ", battery);
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(captured->_colour, Orange);
    EXPECT_EQ(captured->_rect._top - battery._top, 25);
    // An overrun unit is held, not captured: it shows as hidden but its banner says so.
    const XCRect overrun = BoxArea(VerticalBox(2));
    EXPECT_NE(Find(" OVERRUN ", overrun), nullptr);
    EXPECT_NE(Find("Range ?", overrun), nullptr);
    EXPECT_NE(Find("Unknown", overrun), nullptr);
}

TEST_F(HexInfoTest, TheColourFlagChoosesThePictures)
{
    Place("1.1", 3, 3);
    Place("1.2.2.3", 3, 3);
    At(3, 3, 1)._item->_extra = 5; // the leader's portrait
    OpenPanel(HexInfoPosition::Top, {700, 125});
    _panel->SetHex(3, 3);
    // The horizontal layout puts the leader box at x = 121 and the unit box at 121 + 110 = 231.
    // The portrait starts at (12, 1) in the first and the picture at (13, 5) in the second; the
    // added 35 and 40 step inside them.
    const int leader = TerrainSize;
    const int unit = TerrainSize + LeaderBoxWidth;
    EXPECT_EQ(Pixel(leader + 12 + 35, 1 + 40), (ProbeHit{"Info/Leaders color.bmp", 5}));
    EXPECT_EQ(Pixel(unit + 13 + 35, 5 + 40), (ProbeHit{"Info/Units color.bmp", 1}));
    _panel->SetUnitBoxColour(false);
    // Draws the panel again with the flag off. The cells stay 5 and 1; just the sheets change.
    _panel->Output();
    EXPECT_EQ(Pixel(leader + 12 + 35, 1 + 40), (ProbeHit{"Info/Leaders.bmp", 5}));
    EXPECT_EQ(Pixel(unit + 13 + 35, 5 + 40), (ProbeHit{"Info/Units.bmp", 1}));
    // The name strips, the formation symbol (line, facing Up) and the echelon letter's place.
    EXPECT_EQ(Pixel(unit + 2 + 45, 81 + 1), (ProbeHit{"Info/Unitname.bmp", 0}));
    EXPECT_EQ(Pixel(unit + 2 + 45, 98 + 16), (ProbeHit{"Info/Unitname.bmp", 0}));
    EXPECT_EQ(Pixel(unit + 89 + 16, 88 + 16), (ProbeHit{"Map/2DSymbols50.bmp", 72}));
    // The search covers just the leader box, whose letter sits in a square of 20 pixels.
    const XCDrawnText *letter = Find("C", {leader, 0, unit, 125});
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->_rect, (XCRect{leader + 83, 68, leader + 103, 88}));
}

// A name wider than its strip is condensed to it: cut off at the strip's ends it would lose its
// first and last letters.
TEST_F(HexInfoTest, LongNamesStayWithinTheirNameStrips)
{
    constexpr int StripLeft = 2;
    constexpr int StripWidth = 90;
    constexpr int NameLinesTop = 83;
    Place("1.2.2.1", 3, 3); // Col. Cedar, who commands the Iron Brigade
    Place("1.2.2.3", 3, 3);
    At(3, 3, 1)._item->_name = "Col. Jonas Kessler";
    At(3, 3, 0)._item->_name = "14th Massachusetts Infantry";
    // The brigade's name is changed through the regiment's parent, since the second strip takes
    // its text from there. All three names must be set before the panel is opened and drawn.
    At(3, 3, 0)._item->_parent->_name = "Kessler's Independent Brigade";
    OpenPanel(HexInfoPosition::Top, {700, 125});
    for (const bool tab_view : {false, true}) {
        SCOPED_TRACE(tab_view ? "tab view" : "normal view");
        if (tab_view) _panel->OnTabDown();
        Show(3, 3);
        int lines = 0;
        for (const XCDrawnText &text : Shown()) {
            // Keeps the centred lines to the right of the terrain box. In the normal view the
            // check further down also drops those above y = 83, since the name strips lie lower;
            // in the tab view the strips start near the top of the box.
            if (!text._formatted || (text._alignment & DT_CENTER) == 0 ||
                text._rect._left < TerrainSize)
                continue;
            // The strips of the box the line is in: the leader's, then the unit's.
            const int box = text._rect._left < TerrainSize + LeaderBoxWidth
                                ? TerrainSize
                                : TerrainSize + LeaderBoxWidth;
            if (!tab_view && text._rect._top < NameLinesTop) continue;
            ++lines;
            // Rebuilds where the text really falls: it is centred in its rectangle, so half of the
            // spare width lies at each side. A text wider than its rectangle would give a left end
            // before the rectangle's and fail.
            const int width = text._font.Metrics().horizontalAdvance(text._text);
            const int left = text._rect._left + (text._rect.Width() - width) / 2;
            // The black shadow falls one pixel right of the coloured copy.
            const int right = left + width + 1;
            // The line must stay inside both its rectangle and its strip. For the leader box at
            // 121 the strip runs from 123 to 213.
            EXPECT_GE(left, std::max(box + StripLeft, text._rect._left))
                << text._text.toStdString();
            EXPECT_LE(right, std::min(box + StripLeft + StripWidth, text._rect._right))
                << text._text.toStdString() << " at stretch " << text._font.Stretch();
        }
        // A lower limit on the lines seen, so that a filter that matches too little cannot let the
        // test pass.
        EXPECT_GE(lines, tab_view ? 5 : 4);
        if (tab_view) _panel->OnTabUp();
    }
}

TEST_F(HexInfoTest, FormationSymbolsFollowFormationAndFacing)
{
    struct Case
    {
        unsigned _flags;
        int _facing;
        int _cell;
    };
    // A line facing Up is cell 72, and a unit without a facing is drawn with that same cell.
    // Formation and facing together choose the cell: the other rows have a different one for line,
    // column and skirmishers.
    const Case cases[] = {
        {0, DirectionUp, 72},
        {0, DirectionDownLeft, 76},
        {CounterColumn, DirectionDown, 81},
        {CounterSkirmishers, DirectionUpLeft, 90},
        {0, DirectionNone, 72},
    };
    for (const Case &c : cases)
        Place("1.2.2.3", 3, 3, c._facing, c._flags);
    // Room for the terrain box and five unit boxes, so no arrows appear and box i belongs to case
    // i.
    OpenPanel(HexInfoPosition::Left, {188, 4 + 6 * TerrainSize});
    _panel->SetHex(3, 3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Pixel(89 + 16, VerticalBox(i).y() + 88 + 16),
                  (ProbeHit{"Map/2DSymbols50.bmp", cases[i]._cell}))
            << i;
}

TEST_F(HexInfoTest, AHiddenLeaderAwayFromFriendlyUnitsShowsTheAnonymousPortrait)
{
    Place("2.1", 3, 3);
    _engine.SetFogOfWar(1, true);
    // Spotted but hidden: the leader gets a box, but with the anonymous portrait, cell 12, and no
    // name.
    _engine._spotted[0][3][3] = 1;
    OpenPanel(HexInfoPosition::Top, {700, 125});
    Show(3, 3);
    const XCRect box = {TerrainSize, 0, TerrainSize + LeaderBoxWidth, 121};
    EXPECT_EQ(Pixel(TerrainSize + 12 + 35, 1 + 40), (ProbeHit{"Info/Anon color.bmp", 12}));
    EXPECT_NE(Find("Unknown", box), nullptr);
    EXPECT_EQ(Find("Gen. Vale", box), nullptr);
    EXPECT_EQ(Find("B", box), nullptr); // no echelon letter for a hidden leader
    EXPECT_EQ(Pixel(TerrainSize + 105, 118), (ProbeHit{"Info/Leaderbox.bmp", 2}));

    // Next to a Union unit that faces him he is in its zone of control: his own portrait.
    Place("1.2.2.3", 3, 2, DirectionDown);
    Show(3, 3);
    EXPECT_EQ(Pixel(TerrainSize + 12 + 35, 1 + 40), (ProbeHit{"Info/Leaders color.bmp", 0}));
    EXPECT_NE(Find("Gen. Vale", box), nullptr);
    // The zone of control gives away his face and name but not his echelon; that takes lifting the
    // fog below.
    EXPECT_EQ(Find("B", box), nullptr);

    // Not hidden: the echelon letter, in the attention colour while disrupted; a replacement
    // leader takes a replacement portrait of his side.
    _engine.SetFogOfWar(1, false);
    At(3, 3, 1).SetFlags(CounterDisrupted | CounterReplacementLeader);
    Show(3, 3);
    const XCDrawnText *letter = Find("B", box);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->_colour, Attention);
    EXPECT_EQ(Pixel(TerrainSize + 12 + 35, 1 + 40), (ProbeHit{"Info/Anon color.bmp", 13}));
    EXPECT_NE(Find("Replacement Leader", box), nullptr);
}

TEST_F(HexInfoTest, NameLinesNameTheFormationAndItsState)
{
    Place("1.2.2.2", 3, 3); // Maj. Spare: a leader who does not command his brigade
    At(3, 3, 1).SetFlags(CounterColumn);
    Place("1.2.2.3", 3, 3, DirectionUp, CounterDetached);
    Place("1.2.3.2", 3, 3); // of another brigade: the hex is mixed for the other two
    OpenPanel(HexInfoPosition::Left, {188, 4 + 4 * TerrainSize});
    Show(3, 3);
    // Checks that the texts stand in the box from top to bottom in the given order and are
    // centred. top starts at -1 so that the first text passes. An ASSERT in here leaves just the
    // lambda, and the test goes on with its next line.
    const auto lines = [this](const XCRect &box, const std::vector<QString> &texts) {
        int top = -1;
        for (const QString &text : texts) {
            const XCDrawnText *t = Find(text, box);
            ASSERT_NE(t, nullptr) << text.toStdString();
            EXPECT_EQ(t->_alignment & DT_CENTER, DT_CENTER);
            EXPECT_GT(t->_rect._top, top) << text.toStdString();
            top = t->_rect._top;
        }
    };
    // Only combat units count as mixed.
    lines(BoxArea(VerticalBox(0)), {"Maj. Spare", "Iron Brigade", "Mounted"});
    // The brigade's name is in the attention colour for a leader who does not command it, and
    // white for the regiment below, although that one is detached.
    EXPECT_EQ(Find("Iron Brigade", BoxArea(VerticalBox(0)))->_colour, Attention);
    lines(BoxArea(VerticalBox(1)), {"19th Indiana", "Iron Brigade", "Detached/Mixed"});
    EXPECT_EQ(Find("Iron Brigade", BoxArea(VerticalBox(1)))->_colour, White);
    lines(BoxArea(VerticalBox(2)), {"6th Wisconsin", "Second Brigade", "Mixed"});
    // A hidden unit keeps its detachment and mixing to itself.
    _engine.SetFogOfWar(0, true);
    _engine._spotted[1][3][3] = 1;
    Place("2.3", 3, 4, DirectionUp); // an enemy in front: the hex is in its zone of control
    // The enemy at (3, 4) faces Up, towards this hex, so the regiment keeps its name and brigade
    // in spite of the fog. What must vanish is the third line alone.
    Show(3, 3);
    lines(BoxArea(VerticalBox(1)), {"19th Indiana", "Iron Brigade"});
    EXPECT_EQ(Find("Detached/Mixed", BoxArea(VerticalBox(1))), nullptr);
    EXPECT_EQ(Find("Detached", BoxArea(VerticalBox(1))), nullptr);
}

// ---------------------------------------------------------------- the tab view

TEST_F(HexInfoTest, TheTabViewNamesTheHexsidesOnTheirRings)
{
    // The features are set on both hexes that share a side. Two sides carry two features, so that
    // their names have to take different rings.
    _engine.SetFeatureMirrored(3, 3, DirectionSet(DirectionUp), LayerRoad);
    _engine.SetFeatureMirrored(3, 3, DirectionSet(DirectionUp), LayerFence);
    _engine.SetFeatureMirrored(3, 3, DirectionSet(DirectionDown), LayerFence);
    _engine.SetFeatureMirrored(3, 3, DirectionSet(DirectionDownRight), LayerStream);
    _engine.SetFeatureMirrored(3, 3, DirectionSet(DirectionDownRight), LayerEmbank);
    _engine.SetFeatureMirrored(3, 3, DirectionSet(DirectionUpLeft), LayerCut);
    Place("1.2.2.3", 3, 3);
    Place("1.2.2.4", 3, 3);
    struct Name
    {
        const char *_text;
        QPoint _offset; // from the text area's centre
        int _vertical;  // the nudge of the vertical layout
    };
    // Above and below, the first name lies 48 pixels from the centre and a second one 36. On the
    // slanted sides it is the other way round: the first lies near, at (19, 12), and a second one
    // further out, at (34, 24).
    const Name names[] = {
        {"Road", {0, -48}, 2},   {"Fence", {0, -36}, 1},  {"Fence", {0, 48}, -2},
        {"Stream", {19, 12}, 0}, {"Embank", {34, 24}, 0}, {"Cut", {-19, -12}, 0},
    };
    for (const bool vertical : {true, false}) {
        OpenPanel(vertical ? HexInfoPosition::Left : HexInfoPosition::Bottom,
                  vertical ? QSize(188, 800) : QSize(800, 125));
        _panel->SetHex(3, 3);
        _texts.clear();
        _panel->OnTabDown();
        EXPECT_TRUE(_panel->IsTabView());
        const QPoint centre = vertical ? QPoint(31 + 60, 60) : QPoint(60, 60);
        for (const Name &n : names) {
            // For the road in the vertical layout this gives (91, 60 - 48 + 2) = (91, 14).
            const QPoint at = centre + n._offset + QPoint(0, vertical ? n._vertical : 0);
            // In the loop below, QRect::center() rounds towards the upper left for even sizes,
            // which is why (1, 1) is added before the comparison.
            bool found = false;
            for (const XCDrawnText &t : Shown())
                found = found ||
                        (t._text == n._text && t._rect.ToQRect().center() + QPoint(1, 1) == at);
            EXPECT_TRUE(found) << n._text << " at " << at.x() << "," << at.y();
        }
        // 450 men and 6 guns at 80 men each.
        EXPECT_NE(Find("930", {0, 0, TerrainSize + 63, TerrainSize}), nullptr);
        EXPECT_EQ(Find("Elevation"), nullptr);
        // Ends the tab view and its hold on the mouse before the next layout opens its panel.
        _panel->OnTabUp();
    }
}

TEST_F(HexInfoTest, TheTabViewShowsEachUnitsOrganisation)
{
    Place("1.2.2.3", 3, 3);
    Place("1.2.1", 3, 3);
    At(3, 3, 2)._strength = 1; // the division's general has lost some of his rating
    OpenPanel(HexInfoPosition::Left, {188, 4 + 4 * TerrainSize});
    _panel->SetHex(3, 3);
    // Forgets the texts of the normal view, so that the searches below see what OnTabDown() draws.
    // Otherwise "450 Men" would still be found.
    _texts.clear();
    _panel->OnTabDown();
    const XCRect unit = BoxArea(VerticalBox(0));
    for (const char *line : {"19th Indiana", "Iron Brigade", "First Division", "First Corps"})
        EXPECT_NE(Find(line, unit), nullptr) << line;
    EXPECT_NE(Find("Infantry", unit), nullptr);
    EXPECT_NE(Find("Rifle Musket", unit), nullptr);
    EXPECT_EQ(Find("450 Men", unit), nullptr);
    EXPECT_EQ(Pixel(2 + 45, VerticalBox(0).y() + 2 + 1), (ProbeHit{"Info/Unitname.bmp", 0}));
    const XCRect leader = BoxArea(VerticalBox(1));
    for (const char *line : {"Gen. Ash", "First Division", "First Corps"})
        EXPECT_NE(Find(line, leader), nullptr) << line;
    const XCDrawnText *command = Find("Command F [E]", leader);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->_rect._top - leader._top, 84);
    const XCDrawnText *leadership = Find("Leadership E", leader);
    ASSERT_NE(leadership, nullptr);
    EXPECT_EQ(leadership->_rect._top - leader._top, 95);
    EXPECT_EQ(Pixel(68 + 28, VerticalBox(1).y() + 84 + 28), (ProbeHit{"Map/2DSymbols50.bmp", 72}));

    // An enemy unit hidden by fog of war keeps its normal view.
    Place("2.3", 5, 5);
    _engine.SetFogOfWar(1, true);
    _engine._spotted[0][5][5] = 1;
    Show(5, 5);
    // The tab view stays on while the hex changes. The hidden unit's box falls back to the normal
    // statistics by itself, and once the fog is lifted the same box shows the organisation.
    EXPECT_TRUE(_panel->IsTabView());
    EXPECT_EQ(Find("Horse Brigade"), nullptr);
    EXPECT_NE(Find("Quality ?", unit), nullptr);
    _engine.SetFogOfWar(1, false);
    Show(5, 5);
    EXPECT_NE(Find("Horse Brigade", unit), nullptr);
}

TEST_F(HexInfoTest, TheTabViewHoldsTheMouseUntilReleasedOrTheApplicationIsLeft)
{
    Place("1.2.2.3", 3, 3);
    OpenPanel();
    _panel->SetHex(3, 3);
    // The right button opens the same view as OnTabDown(), and its release must also give the
    // mouse back.
    Press({40, 300}, Qt::RightButton);
    EXPECT_TRUE(_panel->IsTabView());
    Release({40, 300}, Qt::RightButton);
    EXPECT_FALSE(_panel->IsTabView());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    _panel->OnTabDown();
    _panel->OnTabDown(); // a held key repeats
    EXPECT_TRUE(_panel->IsTabView());
    EXPECT_EQ(QWidget::mouseGrabber(), _panel.get());
    // Stands in for leaving the application. The key's release may then go to another program, so
    // the panel has to close the view and free the mouse without it.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(_panel->IsTabView());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(_calls._calls, 0);
}

// ---------------------------------------------------------------- pictures and surface

TEST_F(HexInfoTest, AMissingPictureDrawsNothing)
{
    namespace fs = std::filesystem;
    // A home whose "Info/" lacks the unit box sheet and the unit pictures.
    fs::remove(_home.Path() / "Info");
    // A directory of this test's own takes the place of the old entry, so leaving pictures out
    // here does not touch the art the other tests use. The remaining files are linked, not copied.
    // It has to be ready before the panel is opened.
    fs::create_directory(_home.Path() / "Info");
    const fs::path probe = fs::path(XC_TEST_BINARY_DIR) / "probe-art" / "Info";
    for (const auto &entry : fs::directory_iterator(probe)) {
        const std::string name = entry.path().filename().string();
        if (name == "Unitbox.bmp" || name == "Units color.bmp") continue;
        fs::create_symlink(entry.path(), _home.Path() / "Info" / name);
    }
    Place("1.2.2.3", 3, 3);
    Place("1.1", 3, 3);
    OpenPanel();
    Show(3, 3);
    // The unit box has no size, and the leader's box, drawn from the unit box sheet in the
    // vertical layout, has no picture; the texts still come, and the leader's box still counts.
    EXPECT_EQ(Pixel(150, TerrainSize + 110)._file, "Info/BlankboxV.bmp");
    EXPECT_NE(Find("450 Men"), nullptr);
    EXPECT_NE(Find("Gen. Rook"), nullptr);
    // Ten pixels below the terrain box, where the first unit's box would normally be. As that box
    // has no size, the leader's has moved up to this place and the click selects index 1.
    Click({40, TerrainSize + 10});
    EXPECT_EQ(_panel->SelectedIndices(), std::vector<int>({1}));
}

TEST_F(HexInfoTest, TheSurfaceFitsThePanelAndGrowsWithIt)
{
    OpenPanel(HexInfoPosition::Left, {188, 300});
    _panel->SetHex(3, 3);
    ASSERT_NE(_panel->Surface(), nullptr);
    // The frame takes two pixels on each side, so 188 by 300 leaves 184 by 296. The surface must
    // match the client area and not the whole widget.
    EXPECT_EQ(_panel->ClientSize(), QSize(184, 296));
    EXPECT_EQ(_panel->Surface()->Width(), 184);
    EXPECT_EQ(_panel->Surface()->Height(), 296);
    _panel->resize(188, 1300);
    QCoreApplication::processEvents();
    EXPECT_EQ(_panel->Surface()->Height(), 1296);
    // The part gained by growing must be painted as well, down to its last rows.
    EXPECT_EQ(Pixel(100, 1290)._file, "Info/BlankboxV.bmp");
    // The window shows the surface inside its frame.
    const QImage shown = _panel->grab().toImage();
    // The widget's picture includes the frame, so a surface point appears two pixels further right
    // and down in it.
    EXPECT_EQ(shown.pixel(2 + 100, 2 + 1290), _panel->Surface()->Image().pixel(100, 1290));
    EXPECT_EQ(shown.pixel(2 + 60, 2 + 60), _panel->Surface()->Image().pixel(60, 60));
}

TEST_F(HexInfoTest, AHexOffTheMapShowsOnlyTheTerrainBox)
{
    Place("1.2.2.3", 3, 3);
    OpenPanel();
    Show(-1, -1);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(_panel->UnitList()->count(), 0);
    EXPECT_EQ(Pixel(100, 60)._file, "Info/TerrainV.bmp");
    // Now a column beyond the map's edge with a valid row, after the negative pair above. Both
    // must give a panel without texts.
    Show(20, 3);
    EXPECT_TRUE(Shown().empty());
    // Where the first box would be. The unit standing in (3, 3) must not be reachable while no
    // valid hex is shown.
    Click({40, TerrainSize + 10});
    EXPECT_EQ(_calls._calls, 0);
}

} // namespace
