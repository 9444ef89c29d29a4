/*
 * Checks how a chain of command tables picks the handler for a numeric command id, and how that
 * choice carries over to QAction objects bound to ids. The tests share a fixture of three layers
 * whose handlers append a word to a log, so the log shows which layer ran and in what order. Two
 * fields of the fixture are read by the update handlers when they run, so a test changes them
 * first and then runs a command or refreshes the actions. An action has to be bound before it is
 * refreshed or triggered.
 */
#include "common/platform/CommandMap.h"

#include "tests/common/platform/AccessibleInput.h"
#include "tests/common/platform/TestApplication.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr int FileExit = 108;
constexpr int FileSave = 103;
constexpr int FirstHighlight = 801;
constexpr int LastHighlight = 816;

// Three layers as a window chain builds them, base first.
struct Chain
{
    // The handlers capture this, so a Chain has to stay where it was built: handlers carried off
    // to another object would still write to this one's log.
    Chain()
    {
        base.OnCommand(FileSave, [this] { calls.push_back("base save"); })
            .OnCommand(FileExit, [this] { calls.push_back("base exit"); });
        middle
            .OnCommandRange(FirstHighlight, LastHighlight,
                            [this](int id) { calls.push_back("highlight " + std::to_string(id)); })
            .OnUpdateRange(FirstHighlight, LastHighlight, [this](CommandUi &update) {
                // One id of the range gets the check: with mode 3 it is 801 + 3 = 804, with mode 0
                // it is 801.
                update.SetCheck(update._id == FirstHighlight + mode);
            });
        top.OnCommand(FileSave, [this] { calls.push_back("top save"); })
            .OnUpdate(FileSave, [this](CommandUi &update) { update.Enable(can_save); });
    }

    CommandChain chain;
    // Members are initialised in the order they are declared, so that order is the order of the
    // layers, and chain has to stand above them. The references are kept while further layers are
    // added, so AddLayer must leave earlier tables where they are.
    CommandTable &base = chain.AddLayer("XCWindow");
    CommandTable &middle = chain.AddLayer("ForcesMenu");
    CommandTable &top = chain.AddLayer("FileMenu");
    std::vector<std::string> calls;
    bool can_save = true;
    int mode = 3;
};

TEST(CommandChain, TheMostDerivedLayerRunsACommand)
{
    Chain c;
    EXPECT_TRUE(c.chain.Run(FileSave));
    EXPECT_TRUE(c.chain.Run(FileExit));
    EXPECT_EQ(c.calls, (std::vector<std::string>{"top save", "base exit"}));
    EXPECT_EQ(*c.chain.HandlingLayer(FileSave), "FileMenu");
    EXPECT_EQ(*c.chain.HandlingLayer(FileExit), "XCWindow");
}

TEST(CommandChain, ARangeHandlerLearnsTheId)
{
    Chain c;
    // 805 lies in 801 to 816. 817 is one past the end and no layer knows it, so Run answers false
    // and HandlingLayer a null pointer.
    EXPECT_TRUE(c.chain.Run(805));
    EXPECT_FALSE(c.chain.Run(LastHighlight + 1));
    EXPECT_EQ(c.calls, (std::vector<std::string>{"highlight 805"}));
    EXPECT_EQ(c.chain.HandlingLayer(LastHighlight + 1), nullptr);
}

TEST(CommandChain, ADisabledCommandDoesNotRun)
{
    Chain c;
    c.can_save = false;
    // The base layer also handles FileSave, yet the log stays empty: a refusal by the top layer
    // does not fall through to the next.
    EXPECT_FALSE(c.chain.Run(FileSave));
    EXPECT_TRUE(c.calls.empty());
}

TEST(CommandChain, BoundActionsRunAndFollowTheirUpdates)
{
    TestApplication();
    Chain c;
    QMenu menu;
    QAction *save = menu.addAction("&Save");
    QAction *highlight = menu.addAction("Highlight");
    QAction *lone = menu.addAction("Nobody handles me");
    c.chain.Bind(save, FileSave);
    // 801 + 3 = 804 is the id checked while mode is 3.
    c.chain.Bind(highlight, FirstHighlight + 3);
    c.chain.Bind(lone, 4242);
    EXPECT_EQ(CommandId(save), FileSave);

    c.can_save = false;
    c.chain.UpdateActions(menu.actions());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(highlight->isChecked());
    EXPECT_FALSE(lone->isEnabled());

    c.can_save = true;
    c.mode = 0;
    c.chain.UpdateActions(menu.actions());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(highlight->isChecked());

    save->trigger();
    EXPECT_EQ(c.calls, (std::vector<std::string>{"top save"}));
}

TEST(CommandChain, ABoundActionGivenAnotherCommandRunsTheNewOne)
{
    TestApplication();
    Chain c;
    QAction action("Next");
    c.chain.Bind(&action, FileSave);
    // The action is not bound a second time, so the trigger has to look its id up when it fires.
    SetCommandId(&action, FileExit);
    EXPECT_EQ(CommandId(&action), FileExit);
    action.trigger();
    EXPECT_EQ(c.calls, (std::vector<std::string>{"base exit"}));
}

// A screen reader presses a menu's items through their accessible interfaces, which the window
// system does not hold back as it holds back the mouse and the keys: an item of a window that a
// modal box stands over, or of a disabled window, runs nothing; the same press runs it once the
// box is answered or the window enabled again.
TEST(CommandChain, AnItemPressedThroughAccessibilityRunsOnlyWhereInputReaches)
{
    TestApplication();
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal ? "under a modal box" : "in a disabled window");
        Chain c;
        QWidget window;
        QMenu *menu = new QMenu(&window);
        QAction *save = menu->addAction("&Save");
        c.chain.Bind(save, FileSave);
        window.show();
        if (modal) {
            ASSERT_TRUE(WhileAModalBoxWaits(&window, [&] {
                EXPECT_TRUE(PressMenuItemAccessibly(*menu, *save));
                EXPECT_TRUE(c.calls.empty());
            }));
        } else {
            window.setEnabled(false);
            EXPECT_TRUE(PressMenuItemAccessibly(*menu, *save));
            EXPECT_TRUE(c.calls.empty());
            window.setEnabled(true);
        }
        // The press held back was dropped, not queued to run once input reaches the window again.
        EXPECT_TRUE(c.calls.empty());
        EXPECT_TRUE(PressMenuItemAccessibly(*menu, *save));
        EXPECT_EQ(c.calls, (std::vector<std::string>{"top save"}));
    }
}

} // namespace
