/*
 * Checks that the program's string table, menu bar, toolbar and accelerator table agree with one
 * another, with the command number as the link between them. A command chosen from the menu or by
 * key goes down a CommandChain to the layer that handles it. The fixtures fill such a chain with
 * handlers that only record their number, so a test can see what ran and in which order. Widgets
 * need the Qt application, so each test obtains it before creating one.
 */
#include "zrk/Resources.h"

#include "common/platform/CommandMap.h"
#include "tests/common/platform/TestApplication.h"
#include "zrk/ApplOptions.h"
#include "zrk/ApplToolBar.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(StringTable, ACommandsTextIsItsPromptThenItsTooltip)
{
    // Both texts come from the one string of the command, split at its line break: the part before
    // it is the prompt for the status line, the part after it the tooltip.
    EXPECT_EQ(CommandPrompt(202), "Advance to next turn");
    EXPECT_EQ(CommandToolTip(202), "Next Turn");
    EXPECT_EQ(CommandPrompt(201), "Advance to next phase (Ctrl+N)");
    EXPECT_EQ(CommandToolTip(201), "Next Phase (Ctrl+N)");
    EXPECT_EQ(CommandToolTip(1627), "Move/Fire Mode");
    EXPECT_EQ(CommandToolTip(1506), "Roaming Mode");
    // A number without a string yields empty text and no error, so a command may go without a
    // prompt or tooltip.
    EXPECT_TRUE(LoadResourceString(1505).isEmpty());
    EXPECT_TRUE(CommandToolTip(1505).isEmpty());
}

TEST(StringTable, EveryOptionalRuleHasItsDescription)
{
    for (const RuleTextId &rule : RuleTextIds) {
        SCOPED_TRACE(rule._text_id);
        const QString text = LoadResourceString(rule._text_id);
        // More than 20 characters rules out an empty string or a bare title in place of a
        // description.
        EXPECT_GT(text.size(), 20);
        // A tooltip of its own: no status-line part.
        EXPECT_FALSE(text.contains('\n'));
    }
    // Numbers 1701 and 1728 have texts and 1729 has none, so a string added directly after the
    // last rule is noticed here.
    EXPECT_TRUE(LoadResourceString(1729).isEmpty());
    EXPECT_TRUE(LoadResourceString(1701).startsWith("Optional Fire Results"));
    EXPECT_TRUE(LoadResourceString(1728).startsWith("Limited Artillery Unlimber"));
}

// The commands of the menu, run down a chain in which only some have handlers.
struct Menu
{
    Menu()
    {
        // The handler is added before the bar is built, so command 108 already has a layer to run
        // it. It captures this, so a Menu must not be copied or moved.
        chain.AddLayer("FileMenu").OnCommand(108, [this] { ran.push_back(108); });
        BuildMenuBar(bar, MainMenu(), chain);
    }

    // Members are constructed in the order of declaration, and the application must exist before
    // the menu bar, which is a widget.
    QApplication &app = TestApplication();
    CommandChain chain;
    QMenuBar bar;
    std::vector<int> ran;
};

TEST(MainMenu, TheFileMenuComesFirstAndThePhaseMenuHoldsNext)
{
    Menu m;
    ASSERT_NE(MenuBarItem(m.bar, 0), nullptr);
    EXPECT_EQ(MenuBarItem(m.bar, 0)->text(), "File");
    EXPECT_EQ(MenuBarItem(m.bar, 1)->text(), "Turn");
    ASSERT_NE(MenuBarItem(m.bar, 2), nullptr);
    EXPECT_EQ(MenuBarItem(m.bar, 2)->text(), "Command");
    ASSERT_NE(MenuBarItem(m.bar, 3), nullptr);
    EXPECT_EQ(MenuBarItem(m.bar, 3)->text(), "Melee");
    // The menus of the layers above keep their places among one another.
    QStringList titles;
    for (const QAction *action : m.bar.actions())
        titles << action->text();
    // Only the relative order counts, so other menus may stand in between. A title that is missing
    // has index -1, which is never greater than the last position and so fails.
    const QStringList order{"File", "Turn", "Command", "Melee", "View", "Info", "Status",
                            "Reinforcements", "A/I", "Modes", "Settings", "Help"};
    qsizetype last = -1;
    for (const QString &title : order) {
        const qsizetype at = titles.indexOf(title);
        EXPECT_GT(at, last) << title.toStdString();
        last = at;
    }
    EXPECT_EQ(titles.back(), "Help");
    QMenu *phase = MenuBarItem(m.bar, 1)->menu();
    ASSERT_NE(phase, nullptr);
    ASSERT_EQ(phase->actions().size(), 1);
    EXPECT_EQ(CommandId(phase->actions()[0]), 202);
    EXPECT_EQ(phase->actions()[0]->text(), "Next");
    EXPECT_EQ(phase->actions()[0]->statusTip(), "Advance to next turn");

    QMenu *file = MenuBarItem(m.bar, 0)->menu();
    ASSERT_NE(file, nullptr);
    QAction *exit = FindMenuCommand(m.bar, 108);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), "Exit");
    // The entry before the last is a separator, which sets Exit apart at the foot of the menu.
    EXPECT_TRUE(file->actions()[file->actions().size() - 2]->isSeparator());
    // A command no layer handles is greyed; one that runs goes down the chain.
    EXPECT_FALSE(FindMenuCommand(m.bar, 101)->isEnabled());
    EXPECT_TRUE(exit->isEnabled());
    // Goes through the action as a click would, down the chain to the handler that notes 108.
    exit->trigger();
    EXPECT_EQ(m.ran, (std::vector<int>{108}));
}

TEST(MainMenu, TheModesMenuListsItsCommandsWithTheirPrompts)
{
    struct Row
    {
        int _id; // 0 for a separator
        const char *_text;
        const char *_prompt;
    };
    // The separators are rows too, so their places are checked along with the order of the
    // commands. An empty prompt is an expectation as well: for 1009 and 1010 the string table must
    // have none.
    const Row rows[] = {
        {1001, "Direct-Play Host", "Toggle Modem Host mode"},
        {1002, "Direct-Play Caller", "Toggle Modem Client mode"},
        {1003, "Play by E-Mail", "Toggle Play-By-E-Mail mode"},
        {1004, "Two-Player Hot-Seat", "Toggle Two-player Hot Seat mode"},
        {1005, "Record Battle", "Toggle battle recording mode"},
        {0, nullptr, nullptr},
        {1006, "New Encryption Key", "Display Encryption Key Dialog"},
        {1007, "Resync with Remote", "Resync current battle"},
        {1008, "Restart Replay", "Restart battle replay"},
        {1009, "Place PBEM or AI Termination Bid", ""},
        {1010, "Respond to PBEM Termination Bid", ""},
        {0, nullptr, nullptr},
        {1011, "Communication Dialog...", "Display Communication Dialog"},
        {1012, "Set Multi-Player Timer", "Establish Timeout Value for Multi-Player play"},
        {1013, "Multi-Player Dialog...", "Display Multi-Player Dialog"},
        {1014, "Scroll to Enemy Action", "Scroll window to view all enemy action"},
    };
    Menu m;
    QAction *modes = nullptr;
    for (QAction *action : m.bar.actions())
        if (action->text() == "Modes") modes = action;
    ASSERT_NE(modes, nullptr);
    ASSERT_NE(modes->menu(), nullptr);
    const QList<QAction *> actions = modes->menu()->actions();
    // The loop indexes rows by the position of the action, so unequal lengths have to stop the
    // test here.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(rows)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row._id);
        EXPECT_EQ(actions[i]->isSeparator(), row._id == 0);
        // The separator rows hold null pointers for text and prompt, which must not reach the
        // comparisons below.
        if (row._id == 0) continue;
        EXPECT_EQ(CommandId(actions[i]), row._id);
        EXPECT_EQ(actions[i]->text(), row._text);
        EXPECT_EQ(actions[i]->statusTip(), row._prompt);
        EXPECT_EQ(CommandPrompt(row._id), row._prompt);
        // Nothing of the menu is on the toolbar.
        EXPECT_TRUE(CommandToolTip(row._id).isEmpty());
        // Finding the same action again by its number shows that no earlier entry of the bar uses
        // that number.
        EXPECT_EQ(FindMenuCommand(m.bar, row._id), actions[i]);
    }
}

TEST(MainMenu, EverySettingsCommandHasAPromptAndItsToolbarButtonsATooltip)
{
    Menu m;
    QMenu *settings = nullptr;
    for (QAction *action : m.bar.actions())
        if (action->text() == "Settings") settings = action->menu();
    ASSERT_NE(settings, nullptr);
    // Every command of the menu and of its submenus, at any depth.
    std::vector<QAction *> commands;
    // A stack of menus still to visit takes the place of recursion: each one is popped and its
    // submenus are pushed. The visiting order is not that of the screen, which does not matter as
    // every command is checked by itself.
    std::vector<QMenu *> open{settings};
    while (!open.empty()) {
        QMenu *menu = open.back();
        open.pop_back();
        for (QAction *action : menu->actions()) {
            // An action that opens a submenu is followed and not counted as a command. Separators
            // have the number 0 and are dropped by the second test.
            if (action->menu() != nullptr)
                open.push_back(action->menu());
            else if (CommandId(action) != 0)
                commands.push_back(action);
        }
    }
    // Guards the loop below, which would pass without checking anything if the walk had found no
    // commands.
    EXPECT_GT(commands.size(), 60U);
    for (const QAction *action : commands) {
        SCOPED_TRACE(CommandId(action));
        EXPECT_FALSE(CommandPrompt(CommandId(action)).isEmpty());
        EXPECT_EQ(action->statusTip(), CommandPrompt(CommandId(action)));
    }
    // The Settings commands that the toolbars carry: the category buttons and "Hex Outlines".
    for (const int category : {-1, 0, 1, 2, 3, 4, 5, 6})
        for (const unsigned id : ToolBarButtonSet(category)) {
            SCOPED_TRACE(id);
            // Zero marks a place in the button set that carries no command.
            if (id == 0) continue;
            // Keeps to the numbers of the Settings commands; buttons of other menus in the same
            // set are passed over without a check.
            if (id >= 1101 && id <= 1147) {
                EXPECT_FALSE(CommandToolTip(static_cast<int>(id)).isEmpty());
            }
        }
}

TEST(MainMenu, AnEntryWithoutAMenuAboveItIsLeftOut)
{
    QApplication &app = TestApplication();
    (void)app;
    CommandChain chain;
    QMenuBar bar;
    // The first number is the depth. Exit at depth 1 comes before any menu, and New at depth 2
    // follows File at depth 0 with no menu at depth 1 between them. Both are dropped, and File
    // alone reaches the bar.
    const std::vector<MenuEntry> broken = {{1, 108, "Exit"}, {0, 0, "File"}, {2, 101, "New"}};
    BuildMenuBar(bar, broken, chain);
    EXPECT_EQ(bar.actions().size(), 1);
    EXPECT_EQ(FindMenuCommand(bar, 108), nullptr);
    EXPECT_EQ(FindMenuCommand(bar, 101), nullptr);
}

// A frame with an edit and a stand-in for the map view, whose own key handler records what
// reaches it.
class KeyFrame : public QMainWindow
{
public:
    KeyFrame()
    {
        // The frame owns the centre widget and that one owns the map and the edit, so the raw
        // pointers need no deleting. A plain QWidget ignores key presses, which is why they travel
        // up from the map to the frame's handler.
        auto *centre = new QWidget(this);
        _map = new QWidget(centre);
        _map->setFocusPolicy(Qt::StrongFocus);
        _map->setGeometry(0, 0, 200, 200);
        _edit = new QLineEdit(centre);
        _edit->setGeometry(0, 210, 200, 24);
        setCentralWidget(centre);
        resize(300, 300);
    }

    QWidget *_map;
    QLineEdit *_edit;
    std::vector<int> _keys;

protected:
    // The presses of Ctrl and Alt themselves, which the key clicks send first, are left out.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Alt)
            _keys.push_back(event->key());
    }
};

class Accelerators : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One layer with four handlers, each noting its number, so _ran shows both which commands
        // ran and their order.
        _chain.AddLayer("ApplWindow")
            .OnCommand(1505, [this] { _ran.push_back(1505); })
            .OnCommand(1506, [this] { _ran.push_back(1506); })
            .OnCommand(1507, [this] { _ran.push_back(1507); })
            .OnCommand(1113, [this] { _ran.push_back(1113); });
        // The map widget is passed separately because keys without Ctrl or Alt are tied to it,
        // while the others work in the whole frame.
        _actions = InstallAccelerators(ProgramAccel(), _frame, _frame._map, _chain);
        _frame.show();
        _frame.activateWindow();
        // Qt runs shortcuts only in the active window, so the keys sent by a test would be lost if
        // it started before the activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&_frame, TestWaitMs));
    }

    // Declared first so that the application exists before the frame is constructed.
    QApplication &_app = TestApplication();
    CommandChain _chain;
    KeyFrame _frame;
    std::vector<QAction *> _actions;
    std::vector<int> _ran;
};

TEST_F(Accelerators, TheTablesKeysRunTheirCommandsBeforeTheFrameSeesThem)
{
    // With a map view given, no entry is skipped and each one in the table has its action.
    EXPECT_EQ(_actions.size(), ProgramAccel().size());
    _frame._map->setFocus();
    QTest::keyClick(_frame._map, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(_frame._map, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(_frame._map, Qt::Key_F8, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(_ran, (std::vector<int>{1505, 1506, 1507}));
    // The accelerator uses up the key, so the frame's own handler must not see it a second time.
    EXPECT_TRUE(_frame._keys.empty());
    // A key of no accelerator goes on to the frame.
    QTest::keyClick(_frame._map, Qt::Key_F10);
    EXPECT_EQ(_frame._keys, (std::vector<int>{Qt::Key_F10}));
}

TEST_F(Accelerators, ABareKeyActsOnlyWhileTheMapViewHasTheFocus)
{
    _frame._edit->setFocus();
    // While the edit has the focus, R is ordinary typing: it must reach the text and run nothing.
    QTest::keyClick(_frame._edit, Qt::Key_R);
    EXPECT_TRUE(_ran.empty());
    EXPECT_EQ(_frame._edit->text(), "r");
    // With Ctrl it works from anywhere in the frame.
    QTest::keyClick(_frame._edit, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(_ran, (std::vector<int>{1506}));

    _frame._map->setFocus();
    QTest::keyClick(_frame._map, Qt::Key_R);
    // R and Ctrl+Space are two keys for the same command, so 1506 is recorded a second time.
    EXPECT_EQ(_ran, (std::vector<int>{1506, 1506}));
    EXPECT_TRUE(_frame._keys.empty());

    // H, "Hex Outlines", the same way.
    _ran.clear();
    // Only the record was cleared, not the edit, so its text still begins with the r typed above
    // and becomes "rh".
    _frame._edit->setFocus();
    QTest::keyClick(_frame._edit, Qt::Key_H);
    EXPECT_TRUE(_ran.empty());
    EXPECT_EQ(_frame._edit->text(), "rh");
    _frame._map->setFocus();
    QTest::keyClick(_frame._map, Qt::Key_H);
    EXPECT_EQ(_ran, (std::vector<int>{1113}));
}

TEST(Accelerator, KeysWithoutCtrlOrAltAreTheMapViewsAndAreSkippedWithoutOne)
{
    EXPECT_TRUE(IsMapFocusKey(QKeyCombination(Qt::Key_R)));
    // Shift alone does not make a key window-wide, since Shift with a letter is still typing; Ctrl
    // or Alt does.
    EXPECT_TRUE(IsMapFocusKey(QKeyCombination(Qt::ShiftModifier, Qt::Key_R)));
    EXPECT_FALSE(IsMapFocusKey(QKeyCombination(Qt::ControlModifier, Qt::Key_Space)));
    EXPECT_FALSE(IsMapFocusKey(QKeyCombination(Qt::AltModifier, Qt::Key_F8)));
    QApplication &app = TestApplication();
    (void)app;
    CommandChain chain;
    QWidget window;
    const auto window_keys =
        std::count_if(ProgramAccel().begin(), ProgramAccel().end(),
                      [](const AccelEntry &e) { return !IsMapFocusKey(e._keys); });
    // The three keys with Ctrl used in the fixture test are the least to expect. Without this
    // floor the comparison below could also hold for zero.
    ASSERT_GE(window_keys, 3);
    // With no map view to tie them to, the bare keys are left out, and the number of actions
    // equals the count of window-wide entries.
    EXPECT_EQ(InstallAccelerators(ProgramAccel(), window, nullptr, chain).size(),
              static_cast<std::size_t>(window_keys));
    // The actions must be attached to the window itself and not merely returned, or their keys
    // would have no effect there.
    EXPECT_EQ(window.actions().size(), window_keys);
}

} // namespace
