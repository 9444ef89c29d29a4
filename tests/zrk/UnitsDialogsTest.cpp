// The dialogs of the unit and fire commands on the sample battle: the Selection Dialog's lines,
// placement, selection handed in and back and its keyboard; the Target Dialog's lines, greying
// and chosen target; the Artillery Dialog's batteries, greying, kept line, removal and callbacks.

#include "common/platform/ControlId.h"
#include "src/Base/Counter.h"
#include "src/Base/Side.h"
#include "tests/common/platform/AccessibleInput.h"
#include "tests/zrk/DialogBattle.h"
#include "zrk/UnitsM.h"

#include <QPushButton>

#include <array>

namespace {

using UnitsDialogs = DialogBattle;

// The sample battle's hexes used below.
const HexCoord KesslerHex(5, 6);   // Col. Jonas Kessler, 14th Infantry
const HexCoord BatteryHex(4, 6);   // Battery F Light Artillery
const HexCoord CavalryHex(6, 3);   // 5th Cavalry
const HexCoord WhitcombeHex(4, 7); // Gen. Amos Whitcombe
const HexCoord CoulterHex(12, 8);  // Col. Amory Coulter, 3rd Infantry
const HexCoord InfantryHex(5, 8);  // 22nd Infantry

Counter &UnitAt(Control &engine, HexCoord hex, int number)
{
    auto *node = engine._units[hex._x][hex._y].Get(number);
    EXPECT_NE(node, nullptr);
    return node->_value;
}

TEST_F(UnitsDialogs, SelectionLines)
{
    struct Case
    {
        HexCoord _hex;
        int _unit;
        int _fog_side;
        const char *_line;
    };
    const std::array cases = {
        // A leader: his name alone, never his formation.
        Case{KesslerHex, 1, -1, "Col. Jonas Kessler"},
        Case{KesslerHex, 2, -1, "[420R] 14th Infantry, Kessler's Brigade"},
        Case{BatteryHex, 1, -1, "[6X] Battery F Light Artillery, Third Division"},
        Case{CavalryHex, 1, -1, "[300C] 5th Cavalry, Third Division"},
        Case{WhitcombeHex, 1, -1, "Gen. Amos Whitcombe"},
        Case{CoulterHex, 2, -1, "[440R] 3rd Infantry, Coulter's Brigade"},
        // A side played with fog of war, no enemy touching the hex: nothing is told.
        Case{CoulterHex, 1, ConfederateSide, "Unknown"},
        Case{CoulterHex, 2, ConfederateSide, "Unknown"},
        // Fog of war on the other side changes nothing here.
        Case{KesslerHex, 2, ConfederateSide, "[420R] 14th Infantry, Kessler's Brigade"},
    };
    for (const Case &c : cases) {
        _engine->SetFogOfWar(UnionSide, c._fog_side == UnionSide);
        _engine->SetFogOfWar(ConfederateSide, c._fog_side == ConfederateSide);
        EXPECT_STREQ(SelectionLine(*_engine, c._hex, UnitAt(*_engine, c._hex, c._unit)).Text(),
                     c._line)
            << c._hex._x << ',' << c._hex._y << " unit " << c._unit;
    }
}

TEST_F(UnitsDialogs, SelectionLinesOfASeenHiddenSide)
{
    // A Confederate stack next to the 14th, in its front: the Union touches it, so its units show
    // their names but not their strength.
    _engine->SetFogOfWar(ConfederateSide, true);
    Counter enemy = UnitAt(*_engine, CoulterHex, 2);
    HexCoord front(-1, -1);
    for (const int direction : {1, 2, 4, 8, 16, 32}) {
        HexCoord next;
        if (_engine->Neighbour(DirectionSet(direction), KesslerHex._x, KesslerHex._y, next) &&
            _engine->_units[next._x][next._y].Head() == nullptr &&
            _engine->InEnemyZoc(next._x, next._y, ConfederateSide)) {
            front = next;
            break;
        }
    }
    ASSERT_NE(front, HexCoord(-1, -1));
    _engine->AddUnit(enemy, front._x, front._y);
    EXPECT_STREQ(SelectionLine(*_engine, front, UnitAt(*_engine, front, 1)).Text(),
                 "[???] 3rd Infantry, Coulter's Brigade");
}

TEST(UnitsPlacement, CentredOnTheCursorAndKeptInsideTheParent)
{
    struct Case
    {
        QPoint _cursor;
        QPoint _corner;
    };
    const QSize size(200, 100);
    const QRect parent(0, 0, 800, 600);
    const std::array cases = {
        Case{{400, 300}, {300, 250}}, // in the middle: centred
        Case{{50, 300}, {0, 250}},    // near the left edge: not below 0
        Case{{400, 20}, {300, 0}},    // near the top
        Case{{790, 300}, {600, 250}}, // near the right edge: back inside
        Case{{400, 590}, {300, 500}}, // near the bottom edge
        Case{{799, 599}, {600, 500}}, // the bottom-right corner
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlaceAtCursor(c._cursor, size, parent), c._corner)
            << c._cursor.x() << ',' << c._cursor.y();
}

TEST_F(UnitsDialogs, SelectionDialogShowsKeepsAndHandsBackPositions)
{
    _engine->SetFogOfWar(ConfederateSide, true);
    SelectionDialog dialog(nullptr, _engine.get());
    const int kept[] = {1};
    dialog.SetSelection(kept, 1, CoulterHex);
    std::vector<std::string> lines;
    std::vector<int> selected_at_start;
    SetDialogHook(SelectionDialog::TemplateName, [&](QDialog &shown) {
        auto *list = static_cast<SelectionDialog &>(shown).List();
        lines = Lines(list);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected()) selected_at_start.push_back(i);
        // "Unknown" lines can be picked all the same.
        list->item(0)->setSelected(true);
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(lines, (std::vector<std::string>{"Unknown", "Unknown"}));
    EXPECT_EQ(selected_at_start, std::vector<int>{1});
    std::array<int, MaxSelection> out{};
    ASSERT_EQ(dialog.GetSelection(out.data()), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
}

TEST_F(UnitsDialogs, SelectionDialogDropsPositionsTheHexLacks)
{
    SelectionDialog dialog(nullptr, _engine.get());
    const int kept[] = {5, -1, 0};
    dialog.SetSelection(kept, 3, KesslerHex);
    SetDialogHook(SelectionDialog::TemplateName, [](QDialog &) { return IDOK; });
    (void)dialog.DoModal();
    std::array<int, MaxSelection> out{};
    ASSERT_EQ(dialog.GetSelection(out.data()), 1);
    EXPECT_EQ(out[0], 0);
}

TEST_F(UnitsDialogs, SelectionDialogDoubleClickAndKeyboard)
{
    SelectionDialog dialog(nullptr, _engine.get());
    dialog.SetSelection(nullptr, 0, KesslerHex);
    // Down and Space pick the second unit; a double click on it is OK.
    SetDialogHook(SelectionDialog::TemplateName, [](QDialog &shown) {
        auto *list = static_cast<SelectionDialog &>(shown).List();
        Key(list, Qt::Key_Down);
        // Space as a keyboard sends it, with its text.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(list, &space);
        emit list->itemDoubleClicked(list->item(1));
        return -1;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    std::array<int, MaxSelection> out{};
    ASSERT_EQ(dialog.GetSelection(out.data()), 1);
    EXPECT_EQ(out[0], 1);
}

TEST_F(UnitsDialogs, SelectionDialogColoursAndSizeOnlySaved)
{
    SelectionDialog dialog(nullptr, _engine.get());
    dialog.SetSelection(nullptr, 0, KesslerHex);
    SetDialogHook(SelectionDialog::TemplateName, [](QDialog &) { return IDCANCEL; });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    EXPECT_EQ(dialog.List()->palette().color(QPalette::Base), QColor(192, 192, 192));
    EXPECT_EQ(dialog.List()->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(240, 240, 240));
    EXPECT_EQ(dialog.GetPreference("x", -12345), -12345);
}

// ---- the Target Dialog

class TargetDialogs : public DialogBattle
{
protected:
    void SetUp() override
    {
        DialogBattle::SetUp();
        // Two non-leaders in Kessler's hex: the 14th and a second copy of the battery.
        _engine->AddUnit(UnitAt(*_engine, BatteryHex, 1), KesslerHex._x, KesslerHex._y);
    }

    const int _firing[1] = {1};
};

TEST_F(TargetDialogs, LinesLeaveLeadersOutAndHideFogOfWar)
{
    TargetList list(_engine.get(), _firing, 1, CoulterHex, KesslerHex);
    list.Fill();
    EXPECT_EQ(Lines(&list),
              (std::vector<std::string>{"14th Infantry", "Battery F Light Artillery"}));
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_STREQ(list.GetUnit(1)->Name().Text(), "Battery F Light Artillery");
    EXPECT_EQ(list.GetUnit(2), nullptr);
    _engine->SetFogOfWar(UnionSide, true);
    list.Fill();
    EXPECT_EQ(Lines(&list), (std::vector<std::string>{"Unknown", "Unknown"}));
}

TEST_F(TargetDialogs, GreyedLines)
{
    struct Case
    {
        unsigned _flags;
        bool _fog;
        bool _greyed;
    };
    const std::array cases = {
        Case{0, false, false},
        Case{CounterUncrewed, false, true},
        Case{CounterUncrewed, true, true},
        Case{CounterLowAmmo, false, true},
        Case{CounterOutOfAmmo, false, true},
        // Fog of war hides the ammunition of the target.
        Case{CounterLowAmmo, true, false},
        Case{CounterOutOfAmmo, true, false},
    };
    TargetList list(_engine.get(), _firing, 1, CoulterHex, KesslerHex);
    list.Fill();
    Counter *target = _engine->NthNonLeader(KesslerHex._x, KesslerHex._y, 2);
    ASSERT_NE(target, nullptr);
    const unsigned original = target->_flags;
    for (const Case &c : cases) {
        target->_flags = original | c._flags;
        _engine->SetFogOfWar(UnionSide, c._fog);
        EXPECT_EQ(list.IsGreyed(1), c._greyed) << std::hex << c._flags << " fog " << c._fog;
        EXPECT_FALSE(list.IsGreyed(0));
    }
}

TEST_F(TargetDialogs, ChosenTargetIsTheSelectedLineFromOne)
{
    struct Case
    {
        int _line;
        int _answer;
        int _result;
        int _target;
    };
    const std::array cases = {Case{-1, IDOK, QDialog::Accepted, 1},
                              Case{1, IDOK, QDialog::Accepted, 2},
                              Case{1, IDCANCEL, QDialog::Rejected, 2}};
    for (const Case &c : cases) {
        TargetDialog dialog(_engine.get(), _firing, 1, CoulterHex, KesslerHex, nullptr);
        SetDialogHook(TargetDialog::TemplateName, [&](QDialog &shown) {
            auto *list = static_cast<TargetDialog &>(shown).List();
            EXPECT_EQ(FindControl(&shown, TargetDialog::ListId), list);
            if (c._line >= 0) list->setCurrentRow(c._line);
            return c._answer;
        });
        EXPECT_EQ(RunModal(dialog), c._result);
        EXPECT_EQ(dialog.Target(), c._target) << c._line;
    }
}

TEST_F(TargetDialogs, DoubleClickAndKeyboardChooseAsOk)
{
    TargetDialog clicked(_engine.get(), _firing, 1, CoulterHex, KesslerHex, nullptr);
    SetDialogHook(TargetDialog::TemplateName, [](QDialog &shown) {
        auto *list = static_cast<TargetDialog &>(shown).List();
        emit list->itemDoubleClicked(list->item(1));
        return -1;
    });
    EXPECT_EQ(RunModal(clicked), QDialog::Accepted);
    // The double-clicked line was not made current by the signal alone: line 0 stays chosen.
    EXPECT_EQ(clicked.Target(), 1);

    TargetDialog keyed(_engine.get(), _firing, 1, CoulterHex, KesslerHex, nullptr);
    SetDialogHook(TargetDialog::TemplateName, [](QDialog &shown) {
        auto *list = static_cast<TargetDialog &>(shown).List();
        Key(list, Qt::Key_Down);
        Key(&shown, Qt::Key_Return);
        return -1;
    });
    EXPECT_EQ(RunModal(keyed), QDialog::Accepted);
    EXPECT_EQ(keyed.Target(), 2);
}

// ---- the Artillery Dialog

class ArtDialogs : public DialogBattle
{
protected:
    // A dialog with both callbacks counted.
    std::unique_ptr<ArtDialog> Make()
    {
        return std::make_unique<ArtDialog>(
            _engine.get(), nullptr, new ClassCallbackk<CallCount>(&_selections, &CallCount::Call),
            new ClassCallbackk<CallCount>(&_finds, &CallCount::Call));
    }

    // A second Union battery, with the 22nd Infantry.
    void AddSecondBattery()
    {
        _engine->AddUnit(UnitAt(*_engine, BatteryHex, 1), InfantryHex._x, InfantryHex._y);
    }

    CallCount _selections;
    CallCount _finds;
};

TEST_F(ArtDialogs, ListsTheSideToMovesBatteries)
{
    ASSERT_EQ(_engine->CurrentSide(), UnionSide);
    auto dialog = Make();
    EXPECT_TRUE(dialog->Refresh());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Lines(dialog->List()),
              std::vector<std::string>{"Battery F Light Artillery at (4, 6)"});
    const auto battery = dialog->SelectedBattery();
    ASSERT_TRUE(battery.has_value());
    EXPECT_EQ(battery->_unit, 1);
    EXPECT_EQ(battery->_hex, BatteryHex);
    EXPECT_EQ(dialog->List()->GetUnit(0), &UnitAt(*_engine, BatteryHex, 1));
    EXPECT_GE(_selections._calls, 1);

    _engine->SetSide(ConfederateSide);
    EXPECT_TRUE(dialog->Refresh());
    EXPECT_EQ(Lines(dialog->List()), std::vector<std::string>{"Tillman's Battery at (13, 7)"});
}

TEST_F(ArtDialogs, BatteriesWithoutASeenTargetAreListedGreyed)
{
    auto dialog = Make();
    // Nothing of the enemy is seen: listed, greyed.
    for (auto &grid : _engine->_spotted)
        for (int x = 0; x < _engine->Width(); ++x)
            for (int y = 0; y < _engine->Height(); ++y)
                grid[x][y] = 0;
    ASSERT_TRUE(dialog->Refresh());
    EXPECT_TRUE(dialog->List()->IsGreyed(0));

    // An enemy stack next to the battery, where it can fire, seen: the battery is not greyed.
    Counter enemy = UnitAt(*_engine, CoulterHex, 2);
    HexCoord near(-1, -1);
    const int unit = 1;
    for (const int direction : {1, 2, 4, 8, 16, 32}) {
        HexCoord next;
        if (!_engine->Neighbour(DirectionSet(direction), BatteryHex._x, BatteryHex._y, next) ||
            _engine->_units[next._x][next._y].Head() != nullptr)
            continue;
        _engine->AddUnit(enemy, next._x, next._y);
        if (_engine->CheckFireCommand(BatteryHex, next, &unit, 1, false, false)) {
            near = next;
            break;
        }
        _engine->_units[next._x][next._y].Clear();
    }
    ASSERT_NE(near, HexCoord(-1, -1));
    _engine->_spotted[UnionSide][near._x][near._y] = 1;
    ASSERT_TRUE(dialog->Refresh());
    EXPECT_FALSE(dialog->List()->IsGreyed(0));
    EXPECT_EQ(_engine->_blocked_at, HexCoord(-1, -1));
    // Seen only as a contact (not 1) does not count.
    _engine->_spotted[UnionSide][near._x][near._y] = 2;
    ASSERT_TRUE(dialog->Refresh());
    EXPECT_TRUE(dialog->List()->IsGreyed(0));
}

TEST_F(ArtDialogs, NoBatteryHidesTheDialog)
{
    auto dialog = Make();
    ASSERT_TRUE(dialog->Refresh());
    Counter &battery = UnitAt(*_engine, BatteryHex, 1);
    battery.SetFlags(CounterFired);
    ASSERT_FALSE(_engine->CanUnitFire(battery, BatteryHex, false, false));
    EXPECT_FALSE(dialog->Refresh());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->Shown());
    EXPECT_FALSE(dialog->SelectedBattery().has_value());
    EXPECT_EQ(dialog->List()->count(), 0);
}

TEST_F(ArtDialogs, RefreshKeepsTheSelectedLine)
{
    AddSecondBattery();
    auto dialog = Make();
    ASSERT_TRUE(dialog->Refresh());
    ASSERT_EQ(dialog->List()->count(), 2);
    EXPECT_EQ(dialog->SelectedBattery()->_hex, BatteryHex);
    dialog->List()->setCurrentRow(1);
    const int before = _selections._calls;
    ASSERT_TRUE(dialog->Refresh());
    EXPECT_EQ(dialog->SelectedBattery()->_hex, InfantryHex);
    EXPECT_EQ(dialog->SelectedBattery()->_unit, 2);
    EXPECT_EQ(_selections._calls, before + 1);
}

TEST_F(ArtDialogs, RemoveSelectedKeepsTheLineNumberOrTakesTheOneBefore)
{
    AddSecondBattery();
    _engine->AddUnit(UnitAt(*_engine, BatteryHex, 1), CavalryHex._x, CavalryHex._y);
    auto dialog = Make();
    ASSERT_TRUE(dialog->Refresh());
    ASSERT_EQ(dialog->List()->count(), 3);
    // Line 0 removed: the next battery moves up into line 0.
    dialog->List()->setCurrentRow(0);
    dialog->RemoveSelected();
    EXPECT_EQ(dialog->SelectedBattery()->_hex, InfantryHex);
    // The last line removed: the one before it.
    dialog->List()->setCurrentRow(1);
    dialog->RemoveSelected();
    EXPECT_EQ(dialog->List()->count(), 1);
    EXPECT_EQ(dialog->SelectedBattery()->_hex, InfantryHex);
    // The last battery gone: hidden, nothing selected, the layer told.
    const int before = _selections._calls;
    dialog->RemoveSelected();
    EXPECT_FALSE(dialog->Shown());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->SelectedBattery().has_value());
    EXPECT_EQ(_selections._calls, before + 1);
}

// The Artillery Dialog stands beside the map while batteries fire: Find pressed through
// accessibility (which a modal box does not hold back) waits while a fire report is up.
TEST_F(ArtDialogs, FindPressedThroughAccessibilityWaitsForAModalBox)
{
    QWidget window;
    window.show();
    auto dialog = Make();
    ASSERT_TRUE(dialog->Refresh());
    auto *find = qobject_cast<QPushButton *>(FindControl(dialog.get(), ArtDialog::FindId));
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(WhileAModalBoxWaits(&window, [&] { EXPECT_TRUE(PressAccessibly(*find)); }));
    EXPECT_EQ(_finds._calls, 0);
    EXPECT_TRUE(PressAccessibly(*find));
    EXPECT_EQ(_finds._calls, 1);
}

TEST_F(ArtDialogs, FindDoubleClickOkAndDestruction)
{
    auto dialog = Make();
    ASSERT_TRUE(dialog->Refresh());
    auto *find = qobject_cast<QPushButton *>(FindControl(dialog.get(), ArtDialog::FindId));
    ASSERT_NE(find, nullptr);
    find->click();
    emit dialog->List()->itemDoubleClicked(dialog->List()->item(0));
    EXPECT_EQ(_finds._calls, 2);

    // OK clears the selection and then tells the layer, which finds no battery selected.
    const int told = _selections._calls;
    dialog->OnOK();
    EXPECT_EQ(_selections._calls, told + 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->SelectedBattery().has_value());

    const int before = _selections._calls;
    dialog.reset();
    EXPECT_EQ(_selections._calls, before + 1);
}

TEST_F(ArtDialogs, ColoursAsTheSelectionDialog)
{
    auto dialog = Make();
    EXPECT_EQ(dialog->List()->palette().color(QPalette::Base), QColor(192, 192, 192));
    EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(240, 240, 240));
    EXPECT_FALSE(dialog->isModal());
}
} // namespace
