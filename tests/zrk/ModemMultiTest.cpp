// The players' dialog: the rows of the players' lists drawn with the probe art (the strip's cell
// of each row, the Commander in bold, done players in red), the numbers at the organisations of
// the trees, what each tree leaves out, and the selections and buttons calling the layer back.

#include "zrk/ModemMulti.h"

#include "common/addons/lib/Callbackk.h"
#include "common/platform/ControlId.h"
#include "tests/common/platform/AccessibleInput.h"
#include "tests/info/PanelKit.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Row = PlayerList::RowHeight;
constexpr const char *Strip = "Resources/Players.bmp";

class ModemMulti : public PanelWorld
{
protected:
    void SetUp() override
    {
        PanelWorld::SetUp();
        if (HasFatalFailure()) return;
        _players.Add("Commander", 0, 1, _engine._ob);
        _players.Add("Second", 0, 2, _engine._ob);
        _players.Add("Third", 0, 3, _engine._ob);
        _players.Add("Rebel", 1, 9, _engine._ob);
    }

    Item *At(const char *path) const { return _engine._ob.FindItem(path); }

    // One row drawn in the middle of an image three rows high.
    QImage Draw(const PlayerList &list, int row, bool selected = false)
    {
        QImage image(160, 3 * Row, QImage::Format_RGB32);
        image.fill(ToPixel(Rgb(1, 2, 3)));
        QPainter painter(&image);
        list.DrawItem(painter, QRect(0, Row, 160, Row), row, selected, false);
        return image;
    }

    // The strip's cell a tree line shows; -1 for none, -2 for another picture.
    static int Picture(const QTreeWidgetItem *line)
    {
        const QIcon icon = line->icon(0);
        if (icon.isNull()) return -1;
        const ProbeHit hit = Decode(icon.pixmap(QSize(18, 12)).toImage().pixel(9, 6));
        return hit._file == Strip ? hit._cell : -2;
    }

    // The names of a tree's lines below the root, depth first.
    static std::vector<std::string> Names(const QTreeWidget &tree)
    {
        std::vector<std::string> names;
        if (tree.topLevelItemCount() == 0) return names;
        std::vector<const QTreeWidgetItem *> open = {tree.topLevelItem(0)};
        while (!open.empty()) {
            const QTreeWidgetItem *line = open.back();
            open.pop_back();
            for (int i = line->childCount() - 1; i >= 0; --i)
                open.push_back(line->child(i));
            if (line != tree.topLevelItem(0)) names.push_back(line->text(0).toStdString());
        }
        return names;
    }

    MultiPlayers _players;
};

TEST_F(ModemMulti, ARowShowsItsNumberItsNameAndWhetherItIsDone)
{
    ASSERT_TRUE(_players.MarkDone(2, 0));
    PlayerList list;
    ASSERT_TRUE(list.HasPictures());
    list.Fill(_players.Side(0));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.RowFlags(1), MultiPlayer::DoneFlag);
    EXPECT_EQ(list.RowFlags(0), 0);

    struct Case
    {
        int _row;
        const char *_name;
        int _weight;
        Colour _colour;
    };
    for (const Case c : {Case{0, "Commander", FW_BOLD, PlayerList::NameColour},
                         Case{1, "Second", FW_NORMAL, PlayerList::DoneColour},
                         Case{2, "Third", FW_NORMAL, PlayerList::NameColour}}) {
        SCOPED_TRACE(c._name);
        _texts.clear();
        const QImage image = Draw(list, c._row);
        // The strip's cell of the row's number, 18 by 12, centred in the row at its left.
        EXPECT_EQ(Decode(image.pixel(9, Row + 7)), (ProbeHit{Strip, c._row + 1}));
        EXPECT_EQ(Decode(image.pixel(1, Row + 2)), (ProbeHit{Strip, c._row + 1}));
        EXPECT_NE(Decode(image.pixel(9, Row)), (ProbeHit{Strip, c._row + 1}));
        ASSERT_EQ(_texts.size(), 1U);
        EXPECT_EQ(_texts[0]._text, c._name);
        EXPECT_EQ(_texts[0]._rect._left, PlayerList::NameIndent);
        EXPECT_EQ(_texts[0]._colour, c._colour);
        EXPECT_EQ(_texts[0]._font.Face(), "MS Sans Serif");
        EXPECT_EQ(_texts[0]._font.Height(), 14);
        EXPECT_EQ(_texts[0]._font.Weight(), c._weight);
    }
    // A name is drawn as written: markup stays text.
    _players.Add("<b>x</b>", 0, 4, _engine._ob);
    list.Fill(_players.Side(0));
    _texts.clear();
    Draw(list, 3);
    ASSERT_EQ(_texts.size(), 1U);
    EXPECT_EQ(_texts[0]._text, "<b>x</b>");
}

TEST_F(ModemMulti, TheTreeShowsTheHoldersNumberAtEachOrganisation)
{
    const List<Item *> top = MultiPlayers::SideTopOrganizations(_engine._ob, 0);
    PlayerTree tree(top, _players, 0);
    tree.FillTree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "Available Organizations");
    EXPECT_EQ(Picture(tree.topLevelItem(0)), PlayerTree::RootPicture);
    EXPECT_EQ(Picture(tree.FindItem(At("1"))), 1); // the Commander's corps

    ASSERT_NE(_players.Assign(1, 0, At("1.2"), 0), nullptr);
    ASSERT_NE(_players.Assign(2, 0, At("1.3.2"), 0), nullptr);
    tree.RefreshPictures();
    struct Case
    {
        const char *_path;
        int _picture;
    };
    for (const Case c : {Case{"1", 1}, Case{"1.2", 2}, Case{"1.2.2", MultiPlayers::NoHolder},
                         Case{"1.3", MultiPlayers::NoHolder}, Case{"1.3.2", 3}})
        EXPECT_EQ(Picture(tree.FindItem(At(c._path))), c._picture) << c._path;

    // The second player leaves: his division is held by nobody, the third becomes number 2.
    ASSERT_TRUE(_players.Remove(2));
    tree.RefreshPictures();
    EXPECT_EQ(Picture(tree.FindItem(At("1.2"))), MultiPlayers::NoHolder);
    EXPECT_EQ(Picture(tree.FindItem(At("1.3.2"))), 2);
}

TEST_F(ModemMulti, EachTreeLeavesOutTheOtherSideAndAFoggedOwnSide)
{
    struct Case
    {
        bool _union_fog;
        std::vector<std::string> _union;
        std::vector<std::string> _rebel;
    };
    const std::vector<std::string> union_orgs = {"First Corps",     "First Division",
                                                 "Iron Brigade",    "Second Brigade",
                                                 "Second Division", "Third Brigade"};
    for (const Case &c :
         {Case{false, union_orgs, {"Horse Brigade"}}, Case{true, {}, {"Horse Brigade"}}}) {
        SCOPED_TRACE(c._union_fog);
        _engine.SetFogOfWar(0, c._union_fog);
        MultiDialog dialog(_players, _engine, {});
        EXPECT_EQ(Names(*dialog.TreeOf(0)), c._union);
        EXPECT_EQ(Names(*dialog.TreeOf(1)), c._rebel);
        EXPECT_EQ(Picture(dialog.TreeOf(1)->FindItem(At("2"))), 1);
    }
}

TEST_F(ModemMulti, TheDialogsControlsSelectionsAndButtonsCallTheLayer)
{
    CallCounter focus;
    CallCounter assign;
    CallCounter deassign;
    CallCounter promote;
    CallCounter switched;
    ClassCallbackk<CallCounter> focus_call(&focus, &CallCounter::Call);
    ClassCallbackk<CallCounter> assign_call(&assign, &CallCounter::Call);
    ClassCallbackk<CallCounter> deassign_call(&deassign, &CallCounter::Call);
    ClassCallbackk<CallCounter> promote_call(&promote, &CallCounter::Call);
    ClassCallbackk<CallCounter> switch_call(&switched, &CallCounter::Call);
    QWidget main_window;
    main_window.setGeometry(0, 0, 400, 300);
    MultiDialog dialog(_players, _engine,
                       {&focus_call, &assign_call, &deassign_call, &promote_call, &switch_call},
                       &main_window);
    EXPECT_EQ(dialog.objectName(), "MultiDialog");
    EXPECT_EQ(dialog.windowTitle(), "Multi-Player Dialog");
    EXPECT_FALSE(dialog.isModal());
    struct Control
    {
        int _id;
        const char *_text;
    };
    for (const Control c : {Control{105, "Assign"}, Control{106, "Deassign"},
                            Control{107, "Promote"}, Control{108, "Switch"}})
        EXPECT_EQ(ControlText(&dialog, c._id), c._text) << c._id;
    EXPECT_EQ(FindControl(&dialog, 101), dialog.PlayersOf(0));
    EXPECT_EQ(FindControl(&dialog, 102), dialog.PlayersOf(1));
    EXPECT_EQ(FindControl(&dialog, 103), dialog.TreeOf(0));
    EXPECT_EQ(FindControl(&dialog, 104), dialog.TreeOf(1));
    EXPECT_EQ(dialog.PlayersOf(0)->count(), 3);
    EXPECT_EQ(dialog.PlayersOf(1)->count(), 1);

    // The flags enable the buttons; a greyed button calls nothing.
    struct Flags
    {
        bool _commander;
        bool _host;
        std::vector<int> _calls; // assign, deassign, promote, switch
    };
    for (const Flags &f : {Flags{false, false, {0, 0, 0, 0}}, Flags{true, false, {1, 1, 0, 0}},
                           Flags{false, true, {1, 1, 1, 1}}}) {
        dialog.SetCommander(f._commander);
        dialog.SetHost(f._host);
        for (int id : {105, 106, 107, 108})
            (void)ClickControl(&dialog, id);
        EXPECT_EQ(
            (std::vector<int>{assign._calls, deassign._calls, promote._calls, switched._calls}),
            f._calls);
    }

    dialog.show();
    QApplication::processEvents();
    // The centre stands at three quarters of the main window.
    const QPoint centre = dialog.geometry().center();
    EXPECT_NEAR(centre.x(), main_window.mapToGlobal(QPoint(300, 0)).x(), 1);
    EXPECT_NEAR(centre.y(), main_window.mapToGlobal(QPoint(0, 225)).y(), 1);

    // One row across both lists; its side comes with it.
    dialog.PlayersOf(0)->setCurrentRow(2);
    EXPECT_EQ(dialog.SelectedRow(), 2);
    EXPECT_EQ(dialog.SelectedSide(), 0);
    dialog.PlayersOf(1)->setCurrentRow(0);
    EXPECT_EQ(dialog.SelectedRow(), 0);
    EXPECT_EQ(dialog.SelectedSide(), 1);
    EXPECT_EQ(dialog.PlayersOf(0)->currentRow(), -1);

    // Choosing an organisation highlights it once; choosing it again changes nothing.
    const int before = focus._calls;
    dialog.TreeOf(0)->setCurrentItem(dialog.TreeOf(0)->FindItem(At("1.2")));
    EXPECT_EQ(dialog.SelectedOrg(), At("1.2"));
    EXPECT_EQ(focus._calls, before + 1);
    dialog.TreeOf(0)->setCurrentItem(dialog.TreeOf(0)->FindItem(At("1.2")));
    EXPECT_EQ(focus._calls, before + 1);

    // Closing clears the organisation and takes the highlight away.
    dialog.close();
    EXPECT_EQ(dialog.SelectedOrg(), nullptr);
    EXPECT_EQ(focus._calls, before + 2);
}

// The dialog stands beside the main window: its buttons pressed through accessibility (which a
// modal box does not hold back) call the layer only while no modal box of the program is up.
TEST_F(ModemMulti, ButtonsPressedThroughAccessibilityWaitForAModalBox)
{
    CallCounter assign;
    CallCounter deassign;
    CallCounter promote;
    CallCounter switched;
    ClassCallbackk<CallCounter> assign_call(&assign, &CallCounter::Call);
    ClassCallbackk<CallCounter> deassign_call(&deassign, &CallCounter::Call);
    ClassCallbackk<CallCounter> promote_call(&promote, &CallCounter::Call);
    ClassCallbackk<CallCounter> switch_call(&switched, &CallCounter::Call);
    QWidget main_window;
    main_window.show();
    MultiDialog dialog(_players, _engine,
                       {nullptr, &assign_call, &deassign_call, &promote_call, &switch_call},
                       &main_window);
    dialog.SetCommander(true);
    dialog.SetHost(true);
    dialog.show();
    const auto calls = [&] {
        return std::vector<int>{assign._calls, deassign._calls, promote._calls, switched._calls};
    };
    const std::vector<int> ids = {105, 106, 107, 108};
    const auto press_all = [&] {
        for (int id : ids)
            EXPECT_TRUE(PressAccessibly(*qobject_cast<QPushButton *>(FindControl(&dialog, id))))
                << id;
    };
    ASSERT_TRUE(WhileAModalBoxWaits(&main_window, press_all));
    EXPECT_EQ(calls(), (std::vector<int>{0, 0, 0, 0}));
    press_all();
    EXPECT_EQ(calls(), (std::vector<int>{1, 1, 1, 1}));
}

// Every way the dialog goes away clears its chosen organisation and tells the layer once.
TEST_F(ModemMulti, HowEverTheDialogGoesItsChoiceGoesWithIt)
{
    CallCounter focus;
    ClassCallbackk<CallCounter> focus_call(&focus, &CallCounter::Call);
    QWidget main_window;
    main_window.setGeometry(0, 0, 400, 300);
    MultiDialog dialog(_players, _engine, {&focus_call, nullptr, nullptr, nullptr, nullptr},
                       &main_window);
    struct Way
    {
        const char *_name;
        std::function<void()> _close;
    };
    const std::vector<Way> ways = {
        {"Escape",
         [&] {
             QTest::keyClick(&dialog, Qt::Key_Escape);
         }},
        {"its close button",
         [&] {
             dialog.close();
         }},
        {"hidden with the other modeless windows",
         [&] {
             dialog.hide();
         }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way._name);
        dialog.show();
        QApplication::processEvents();
        dialog.TreeOf(0)->setCurrentItem(dialog.TreeOf(0)->FindItem(At("1.2")));
        ASSERT_EQ(dialog.SelectedOrg(), At("1.2"));
        const int before = focus._calls;
        way._close();
        QApplication::processEvents();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.SelectedOrg(), nullptr);
        EXPECT_EQ(focus._calls, before + 1);
        // Shown again, it chooses afresh.
        dialog.TreeOf(0)->setCurrentItem(nullptr);
    }
}

} // namespace
