// The search and organisation dialogs on the sample order of battle: what the search lists and
// which item it hands back (two items of one name included), the cut of the search text, the
// organisation tree under fog of war, the selection callback and the keyboard.

#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "info/OrgTree.h"
#include "tests/info/PanelKit.h"
#include "zrk/DisplayM.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// These tests drive FindDialog and OrgDialog over the fixture's engine and compare the items they
// hand back, by pointer, with items looked up by path. A dialog is made from its template name, a
// hook set under that name acts as the player during DoModal, and the hook's return value closes
// the dialog as the button would. The choice is read with Chosen, either inside the hook or after
// DoModal. Order matters: the hook has to be set before DoModal, and any change to the order of
// battle or the fog flags made before the showing that is to reflect it.
class DisplayDialogs : public PanelWorld
{
protected:
    // The hooks capture locals of the tests by reference, so they are dropped before the world
    // they act on is taken down.
    void TearDown() override
    {
        ClearDialogHooks();
        PanelWorld::TearDown();
    }

    // A path names a place in the order of battle, not a name, so it still finds the same item
    // after a test has changed that item's _name.
    Item *Path(const char *path) { return _engine._ob.FindItem(path); }

    // The cast is unchecked and callers use the result at once, so ListId has to be a QListWidget
    // present in the dialog.
    static QListWidget *ResultList(QDialog &dialog)
    {
        return static_cast<QListWidget *>(FindControl(&dialog, FindDialog::ListId));
    }

    // Rows are read from top to bottom, so comparing the result checks the order of the matches as
    // well as their names.
    static std::vector<std::string> Lines(QDialog &dialog)
    {
        std::vector<std::string> lines;
        const QListWidget *list = ResultList(dialog);
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        return lines;
    }

    // Runs a search dialog, the hook acting in it and answering; the item it chose.
    Item *RunFind(const std::function<int(FindDialog &)> &act, int *result = nullptr)
    {
        // The hook holds act by reference, which is enough because the dialog is shown before this
        // call returns. Another showing needs a hook of its own.
        SetDialogHook(FindDialog::TemplateName,
                      [&act](QDialog &shown) { return act(static_cast<FindDialog &>(shown)); });
        FindDialog dialog(FindDialog::TemplateName, nullptr, &_engine);
        // Chosen is read only after this returns, as the act may still change the text or the row.
        // The item belongs to the order of battle, so the pointer outlasts the dialog.
        const int answer = dialog.DoModal();
        if (result != nullptr) *result = answer;
        return dialog.Chosen();
    }

    // Null means no line of that text or more than one, so a lookup is only meaningful for a name
    // that occurs once in the tree.
    static QTreeWidgetItem *Line(OrgTree &tree, const char *text)
    {
        const QList<QTreeWidgetItem *> found =
            tree.findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.front() : nullptr;
    }
};

TEST_F(DisplayDialogs, SearchListsWholeWordMatchesAndCopiesTheFirst)
{
    struct Case
    {
        const char *text;
        std::vector<std::string> lines;
        const char *edit_after; // the edit's text after the search
    };
    // Matches come in the order of the battle's paths. "Brigade" gives 1.2.2, 1.2.3, 1.3.2 and 2,
    // and "Horse" gives the formation 2 before its battery 2.4.
    const std::vector<Case> cases = {
        {"Brigade",
         {"Iron Brigade", "Second Brigade", "Third Brigade", "Horse Brigade"},
         "Iron Brigade"},
        {"Horse", {"Horse Brigade", "Horse Battery"}, "Horse Brigade"},
        {"Gen. Oak", {"Gen. Oak"}, "Gen. Oak"},
        // Formations match any part of their name, exactly; leaders and units a whole word
        // in any case.
        {"Bri",
         {"Iron Brigade", "Second Brigade", "Third Brigade", "Horse Brigade"},
         "Iron Brigade"},
        {"brigade", {}, "brigade"},
        {"ASH", {"Gen. Ash"}, "Gen. Ash"},
        {"As", {}, "As"},
        {"Nobody", {}, "Nobody"},
        {"", {}, ""},
        // Only the first line is searched.
        {"Iron\nThird", {"Iron Brigade"}, "Iron Brigade"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        FindDialog dialog(FindDialog::TemplateName, nullptr, &_engine);
        // Lines from an earlier search go.
        ASSERT_TRUE(SetControlText(&dialog, FindDialog::EditId, "Corps"));
        ASSERT_TRUE(ClickControl(&dialog, FindDialog::SearchId));
        // The earlier search must really leave a line behind. Otherwise the cases that expect an
        // empty list could not show that the old lines were removed.
        ASSERT_EQ(ResultList(dialog)->count(), 1);
        // The text is set anew because a successful search has already put the found name into the
        // edit.
        ASSERT_TRUE(SetControlText(&dialog, FindDialog::EditId, QString::fromLatin1(c.text)));
        ASSERT_TRUE(ClickControl(&dialog, FindDialog::SearchId));
        EXPECT_EQ(Lines(dialog), c.lines);
        // With matches the first row is made current; with none there is no current row, which Qt
        // reports as -1.
        EXPECT_EQ(ResultList(dialog)->currentRow(), c.lines.empty() ? -1 : 0);
        // Without a match the typed text stays as it was, as for "Nobody"; with one it becomes the
        // full name, so "Bri" turns into "Iron Brigade".
        EXPECT_EQ(ControlText(&dialog, FindDialog::EditId).toStdString(),
                  std::string(c.edit_after));
    }
}

TEST_F(DisplayDialogs, SearchTextIsTheFirstLineCutTo79Characters)
{
    // One character over the limit; its first 79 characters are the longest text that passes
    // unchanged.
    const QString eighty(80, QLatin1Char('a'));
    struct Case
    {
        QString text;
        QString searched;
    };
    // The carriage return before a line feed goes too, and a leading line feed gives an empty text
    // instead of moving on to the second line.
    const std::vector<Case> cases = {
        {"Gen. Ash", "Gen. Ash"},
        {eighty, eighty.left(79)},
        {eighty.left(79), eighty.left(79)},
        {"Gen. Ash\nGen. Oak", "Gen. Ash"},
        {"Gen. Ash\r\n", "Gen. Ash"},
        {"\nGen. Oak", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindDialog::SearchText(c.text), c.searched) << c.text.toStdString();

    // The 80th character does not take part: a name of 79 characters followed by one more is
    // still found.
    Item *brigade = Path("1.2.3");
    const std::string name(79, 'x');
    // The name is exactly 79 characters. The typed text adds a "y" as the 80th, which the name
    // does not contain, so only the cut text can match.
    brigade->_name = name.c_str();
    FindDialog dialog(FindDialog::TemplateName, nullptr, &_engine);
    ASSERT_TRUE(SetControlText(&dialog, FindDialog::EditId, QString::fromStdString(name + "y")));
    ASSERT_TRUE(ClickControl(&dialog, FindDialog::SearchId));
    EXPECT_EQ(Lines(dialog), std::vector<std::string>{name});
}

TEST_F(DisplayDialogs, ChosenItemAsTheDialogCloses)
{
    struct Case
    {
        const char *what;
        std::function<int(FindDialog &)> act;
        const char *chosen; // the item's path, null for none
        int result;
    };
    // On OK, a text typed after the search counts before the line selected in the list, and a text
    // never searched is looked up as the dialog closes.
    const std::vector<Case> cases = {
        {"typed name, OK without searching",
         [](FindDialog &d) {
             SetControlText(&d, FindDialog::EditId, "Gen. Ash");
             return IDOK;
         },
         "1.2.1", QDialog::Accepted},
        {"searched, first result",
         [](FindDialog &d) {
             SetControlText(&d, FindDialog::EditId, "Brigade");
             ClickControl(&d, FindDialog::SearchId);
             return IDOK;
         },
         "1.2.2", QDialog::Accepted},
        {"searched, third result chosen in the list",
         [](FindDialog &d) {
             SetControlText(&d, FindDialog::EditId, "Brigade");
             ClickControl(&d, FindDialog::SearchId);
             // Rows count from 0, so row 2 is "Third Brigade", after the Iron and Second Brigades.
             ResultList(d)->setCurrentRow(2);
             return IDOK;
         },
         "1.3.2", QDialog::Accepted},
        {"searched, then another name typed",
         [](FindDialog &d) {
             SetControlText(&d, FindDialog::EditId, "Brigade");
             ClickControl(&d, FindDialog::SearchId);
             // The list still has "Iron Brigade" as its current line here; the newly typed name
             // must win over it.
             SetControlText(&d, FindDialog::EditId, "Gen. Vale");
             return IDOK;
         },
         "2.1", QDialog::Accepted},
        {"no match",
         [](FindDialog &d) {
             SetControlText(&d, FindDialog::EditId, "Nobody");
             return IDOK;
         },
         nullptr, QDialog::Accepted},
        {"empty", [](FindDialog &) { return IDOK; }, nullptr, QDialog::Accepted},
        {"double click on a result closes as OK",
         [](FindDialog &d) {
             SetControlText(&d, FindDialog::EditId, "Horse");
             ClickControl(&d, FindDialog::SearchId);
             QListWidget *list = ResultList(d);
             list->setCurrentRow(1);
             // Emitting the signal by hand does not move the current row as a real double click
             // would, so the row is set first.
             emit list->itemDoubleClicked(list->item(1));
             // The dialog has already accepted by itself. The 0 returned here must not turn that
             // into a refusal, which the expected Accepted checks.
             return 0;
         },
         "2.4", QDialog::Accepted},
        {"Cancel",
         [](FindDialog &d) {
             SetControlText(&d, FindDialog::EditId, "Gen. Oak");
             // Chosen still names the typed item after Cancel, so a caller has to look at the
             // result of DoModal before using the choice.
             return IDCANCEL;
         },
         "1.3.1", QDialog::Rejected},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as neither Rejected (0) nor Accepted (1), so a result that was never written
        // fails the comparison.
        int result = -1;
        Item *chosen = RunFind(c.act, &result);
        EXPECT_EQ(chosen, c.chosen != nullptr ? Path(c.chosen) : nullptr);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(DisplayDialogs, TheSelectedOneOfTwoSameNamedResultsIsChosen)
{
    Path("1.2.3")->_name = "Iron Brigade";
    // Row 0 would pass even if the dialog looked the name up again; row 1 passes only if each line
    // remembers its own item.
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        Item *chosen = RunFind([row](FindDialog &d) {
            SetControlText(&d, FindDialog::EditId, "Iron Brigade");
            ClickControl(&d, FindDialog::SearchId);
            EXPECT_EQ(ResultList(d)->count(), 2);
            ResultList(d)->setCurrentRow(row);
            return IDOK;
        });
        EXPECT_EQ(chosen, Path(row == 0 ? "1.2.2" : "1.2.3"));
    }
    // A typed text still takes the first of them.
    EXPECT_EQ(RunFind([](FindDialog &d) {
                  SetControlText(&d, FindDialog::EditId, "Iron Brigade");
                  return IDOK;
              }),
              Path("1.2.2"));
}

TEST_F(DisplayDialogs, FindByKeyboard)
{
    Item *chosen = RunFind([](FindDialog &d) {
        auto *edit = static_cast<QLineEdit *>(FindControl(&d, FindDialog::EditId));
        // The edit has the focus as the dialog opens, so a player can type at once.
        EXPECT_EQ(d.focusWidget(), edit);
        QTest::keyClicks(edit, "Brigade");
        // Tab reaches "Search", Space presses it, Tab goes on to the list.
        QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(d.focusWidget(), FindControl(&d, FindDialog::SearchId));
        QTest::keyClick(d.focusWidget(), Qt::Key_Space);
        EXPECT_EQ(ResultList(d)->count(), 4);
        QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
        QListWidget *list = ResultList(d);
        EXPECT_EQ(d.focusWidget(), list);
        // The search made row 0 current, so two steps down lead to row 2, "Third Brigade". Moving
        // through the list also copies the name into the edit.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(ControlText(&d, FindDialog::EditId), "Third Brigade");
        // Return in the list closes the dialog as OK, so the hook again returns 0 and leaves the
        // result alone.
        QTest::keyClick(list, Qt::Key_Return);
        return 0;
    });
    EXPECT_EQ(chosen, Path("1.3.2"));
}

TEST_F(DisplayDialogs, OrgTreeShowsBothSidesOrHidesOneUnderFog)
{
    struct Case
    {
        bool fog0;
        bool fog1;
    };
    // Fog on a side hides that side's own formations: fog0 removes the Iron Brigade under 1, fog1
    // the Horse Brigade under 2.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(c.fog0) + std::to_string(c.fog1));
        _engine.SetAIFog(0, c.fog0);
        _engine.SetAIFog(1, c.fog1);
        OrgDialog dialog(OrgDialog::TemplateName, nullptr, &_engine, nullptr);
        // Set inside the hook and tested after DoModal; without it the test would pass if the hook
        // never ran.
        bool checked = false;
        SetDialogHook(OrgDialog::TemplateName, [&](QDialog &) {
            OrgTree &tree = *dialog.Tree();
            EXPECT_EQ(FindControl(&dialog, OrgDialog::TreeId), &tree);
            EXPECT_EQ(dialog.windowTitle(), "Organization Dialog");
            EXPECT_EQ(tree.ImageCount(), 10);
            EXPECT_EQ(tree.topLevelItem(0)->text(0), "Organizations");
            // Both side nodes stay even under fog; only the formations below the fogged side are
            // missing.
            EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2); // the side level
            EXPECT_EQ(Line(tree, "Iron Brigade") != nullptr, !c.fog0);
            EXPECT_EQ(Line(tree, "Horse Brigade") != nullptr, !c.fog1);
            checked = true;
            return IDCANCEL;
        });
        EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
        EXPECT_TRUE(checked);
        EXPECT_EQ(dialog.Chosen(), nullptr);
    }
}

// The window makes the dialog before any battle is read, and each battle read replaces the order
// of battle: every showing lists the formations the engine holds then, none of an earlier one.
TEST_F(DisplayDialogs, OrgTreeShowsTheOrderOfBattleReadAfterTheDialogWasMade)
{
    // Two sides of one brigade each, with formation names that differ from those of WorldOB, so a
    // line left from the other battle can be told apart.
    constexpr const char *OtherOB = "3\n"
                                    "Union B Lone Brigade\n"
                                    "\tBegin\n"
                                    "\tL 2 2 0 Col. Lone\n"
                                    "\tU 400 3 I R 0 1 1st Lone\n"
                                    "\tEnd\n"
                                    "Confederate B Far Brigade\n"
                                    "\tBegin\n"
                                    "\tL 2 2 0 Col. Far\n"
                                    "\tU 300 3 I R 0 4 1st Far\n"
                                    "\tEnd\n";
    struct Case
    {
        const char *ob; // the order of battle read before the showing; null: none (empty)
        std::vector<const char *> shown;
        std::vector<const char *> gone;
    };
    // The order counts, as one dialog goes through all the cases: it is first shown empty, then
    // filled, then filled with a different battle, where stale lines would show up.
    const std::vector<Case> cases = {
        {nullptr, {}, {"Iron Brigade", "Horse Brigade", "Lone Brigade"}},
        {WorldOB, {"Iron Brigade", "Horse Brigade"}, {"Lone Brigade"}},
        {OtherOB, {"Lone Brigade", "Far Brigade"}, {"Iron Brigade", "Horse Brigade"}},
    };
    // Emptied before the dialog is made, so nothing it could take over at construction can satisfy
    // the later cases.
    _engine._ob.Clear();
    OrgDialog dialog(OrgDialog::TemplateName, nullptr, &_engine, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ob == nullptr ? "empty" : c.ob == WorldOB ? "world" : "other");
        // For the case without a battle this is the whole setup; the others read theirs into the
        // emptied order of battle.
        _engine._ob.Clear();
        if (c.ob != nullptr) {
            std::istringstream in(c.ob);
            ASSERT_TRUE(_engine._ob.Read(in));
        }
        bool checked = false;
        SetDialogHook(OrgDialog::TemplateName, [&](QDialog &) {
            OrgTree &tree = *dialog.Tree();
            for (const char *line : c.shown)
                EXPECT_NE(Line(tree, line), nullptr) << line;
            for (const char *line : c.gone)
                EXPECT_EQ(Line(tree, line), nullptr) << line;
            checked = true;
            return IDCANCEL;
        });
        EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
        EXPECT_TRUE(checked);
    }
}

TEST_F(DisplayDialogs, OrgSelectionCallsTheLayerBackAndOkKeepsTheChoice)
{
    // The callback keeps a pointer to this counter while the dialog owns the callback, so the
    // counter is declared first and outlives both.
    CallCounter calls;
    OrgDialog dialog(OrgDialog::TemplateName, nullptr, &_engine,
                     std::make_unique<ClassCallbackk<CallCounter>>(&calls, &CallCounter::Call));
    std::vector<Item *> seen; // the choice each callback saw
    SetDialogHook(OrgDialog::TemplateName, [&](QDialog &) {
        // Filling the tree is no selection of the player's.
        EXPECT_EQ(calls._calls, 0);
        OrgTree &tree = *dialog.Tree();
        tree.setCurrentItem(Line(tree, "Second Division"));
        // The choice is already up to date when setCurrentItem returns, so whoever is called back
        // can read it.
        seen.push_back(dialog.Chosen());
        tree.setCurrentItem(Line(tree, "Horse Brigade"));
        seen.push_back(dialog.Chosen());
        // The root and the side nodes stand for no organisation.
        tree.setCurrentItem(tree.topLevelItem(0));
        seen.push_back(dialog.Chosen());
        tree.setCurrentItem(Line(tree, "Third Brigade"));
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    // Second Division, Horse Brigade, the root and Third Brigade: selecting a node without an
    // organisation calls back too, with a null choice.
    EXPECT_EQ(calls._calls, 4);
    EXPECT_EQ(seen, (std::vector<Item *>{Path("1.3"), Path("2"), nullptr}));
    EXPECT_EQ(dialog.Chosen(), Path("1.3.2"));

    // Run again, the same object: the tree is filled afresh and the earlier choice is gone until
    // the player picks one; the keyboard moves the selection.
    calls._calls = 0;
    SetDialogHook(OrgDialog::TemplateName, [&](QDialog &) {
        EXPECT_EQ(dialog.Chosen(), nullptr);
        OrgTree &tree = *dialog.Tree();
        EXPECT_EQ(dialog.focusWidget(), &tree);
        tree.setCurrentItem(Line(tree, "First Division"));
        // First Division is closed, so Down passes over its brigades to the next visible line,
        // Second Division, which is 1.3.
        QTest::keyClick(&tree, Qt::Key_Down); // the divisions are shown closed
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    // One call for the line set by code and one for the key; filling the tree a second time adds
    // none.
    EXPECT_EQ(calls._calls, 2);
    EXPECT_EQ(dialog.Chosen(), Path("1.3"));
}

} // namespace
