// The organisation tree: its lines and their pictures with and without side nodes, hidden sides,
// leaves only selectable, the item table across refills and both ways of finding a line.

#include "info/OrgTree.h"

#include "tests/info/PanelKit.h"

#include <QIcon>
#include <QPixmap>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test builds its own OrgTree over _top and checks it against items fetched from the same
// engine, so an expected item and a found one can be compared by pointer.
class OrgTreeTest : public PanelWorld
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so that the engine is ready before its items are gathered.
        PanelWorld::SetUp();
        for (const auto &item : _engine._ob._items)
            _top.Append(item.get());
    }

    // The cell of "Resources/Sides.bmp" a line shows; -1 for none.
    static int Picture(const QTreeWidgetItem *line)
    {
        const QIcon icon = line->icon(0);
        if (icon.isNull()) return -1;
        // One pixel from the middle of the 18 by 16 picture is enough, because the probe art turns
        // a pixel back into the file and cell it was drawn from.
        const ProbeHit hit = Decode(icon.pixmap(QSize(18, 16)).toImage().pixel(9, 8));
        // The -2 marks a picture from some other file, so it can match neither a cell number nor
        // the -1 that stands for no picture.
        return hit._file == "Resources/Sides.bmp" ? hit._cell : -2;
    }

    // Every line below the given one, depth first.
    static std::vector<QTreeWidgetItem *> Lines(QTreeWidgetItem *from)
    {
        // A line goes in before the lines under it and ahead of its next sibling, giving top to
        // bottom reading order. The starting line itself is left out, so passing the root yields
        // no heading.
        std::vector<QTreeWidgetItem *> lines;
        for (int i = 0; i < from->childCount(); ++i) {
            lines.push_back(from->child(i));
            const std::vector<QTreeWidgetItem *> below = Lines(from->child(i));
            lines.insert(lines.end(), below.begin(), below.end());
        }
        return lines;
    }

    // Plain pointers; the items stay owned by the engine's order of battle.
    List<Item *> _top;
};

TEST_F(OrgTreeTest, LinesShowTheirSidesPictureWithoutSideNodes)
{
    OrgTree tree("Order of Battle", _top);
    ASSERT_TRUE(tree.SetImageList("Sides", 18, WhiteColour));
    EXPECT_EQ(tree.ImageCount(), 10);
    EXPECT_EQ(tree.iconSize(), QSize(18, 16));
    tree.Fill();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), "Order of Battle");
    // The root is a heading only: it has neither a picture nor an item, and callers must expect
    // null from ItemOf for it.
    EXPECT_EQ(Picture(root), -1);
    EXPECT_EQ(OrgTree::ItemOf(root), nullptr);
    // Formations only: the corps, its two divisions and three brigades, the horse brigade.
    std::vector<QString> names;
    for (QTreeWidgetItem *line : Lines(root)) {
        const Item *item = OrgTree::ItemOf(line);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsFormation()) << line->text(0).toStdString();
        // With no side nodes the picture has to tell the side: side 0 shows cell 8 and side 1 cell
        // 9, the same cells the side nodes themselves use in the next test.
        EXPECT_EQ(Picture(line), item->_side + 8) << line->text(0).toStdString();
        names.push_back(line->text(0));
    }
    // Comparing the whole list checks the order as well as the count: each division is followed by
    // its own brigades before the next division starts.
    EXPECT_EQ(names, (std::vector<QString>{"First Corps", "First Division", "Iron Brigade",
                                           "Second Brigade", "Second Division", "Third Brigade",
                                           "Horse Brigade"}));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_FALSE(root->child(0)->isExpanded());
}

TEST_F(OrgTreeTest, WithSideNodesLinesShowTheirKind)
{
    OrgTree tree("Forces", _top);
    // The settings come before Fill, which builds the lines from them; a later change needs
    // another Fill, as the tests below do.
    tree.SetSideNodes(true);
    tree.SetAllItems(true);
    ASSERT_TRUE(tree.SetImageList("Sides", 18, WhiteColour));
    tree.Fill();
    QTreeWidgetItem *root = tree.topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem *union_node = root->child(0);
    QTreeWidgetItem *rebel_node = root->child(1);
    EXPECT_EQ(union_node->text(0), "Union");
    EXPECT_EQ(rebel_node->text(0), "Rebel");
    EXPECT_EQ(Picture(union_node), 8);
    EXPECT_EQ(Picture(rebel_node), 9);
    EXPECT_EQ(OrgTree::ItemOf(union_node), nullptr);
    EXPECT_TRUE(union_node->isExpanded());
    EXPECT_TRUE(rebel_node->isExpanded());
    for (QTreeWidgetItem *node : {union_node, rebel_node}) {
        for (QTreeWidgetItem *line : Lines(node)) {
            const Item *item = OrgTree::ItemOf(line);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->_side, node == union_node ? 0 : 1);
            // The node above already tells the side, so the picture is free to show the item's
            // kind, with its Type() as the cell number.
            EXPECT_EQ(Picture(line), item->Type()) << line->text(0).toStdString();
        }
    }
    // Every item of the order of battle has its line: 18 Union, 7 Confederate.
    EXPECT_EQ(Lines(union_node).size(), 18U);
    EXPECT_EQ(Lines(rebel_node).size(), 7U);
    // The gunboat hangs directly under its side node, not under a formation.
    EXPECT_EQ(rebel_node->child(1)->text(0), "River Gunboat");
    EXPECT_EQ(Picture(rebel_node->child(1)), ItemGunboat);
}

TEST_F(OrgTreeTest, AHiddenSideAddsNoLineButKeepsItsNode)
{
    OrgTree tree("Forces", _top);
    tree.SetHideSide(1, true);
    tree.SetAllItems(true);
    tree.Fill();
    // ItemOf is used here without a null check: with side nodes off, each line below the root
    // stands for an item.
    for (QTreeWidgetItem *line : Lines(tree.topLevelItem(0)))
        EXPECT_EQ(OrgTree::ItemOf(line)->_side, 0) << line->text(0).toStdString();
    tree.SetSideNodes(true);
    tree.Fill();
    QTreeWidgetItem *root = tree.topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(1)->text(0), "Rebel");
    // The node of the hidden side stays, empty, so the sides keep their places: child 0 is still
    // Union and child 1 still Rebel.
    EXPECT_EQ(root->child(1)->childCount(), 0);
    EXPECT_EQ(Lines(root->child(0)).size(), 18U);
}

TEST_F(OrgTreeTest, ARefillLeavesNoStaleTableEntries)
{
    OrgTree tree("Forces", _top);
    tree.MakeItemTable();
    tree.SetAllItems(true);
    tree.Fill();
    const Item *vale = _engine._ob.FindItem("2.1");
    const Item *indiana = _engine._ob.FindItem("1.2.2.3");
    ASSERT_NE(tree.FindItem(vale), nullptr);
    tree.SetHideSide(1, true);
    tree.Fill();
    // An entry kept from the first fill would still name a line here, though the hidden side no
    // longer has one.
    EXPECT_EQ(tree.FindItem(vale), nullptr);
    QTreeWidgetItem *line = tree.FindItem(indiana);
    ASSERT_NE(line, nullptr);
    // Indiana has a line after both fills, so a non-null answer alone proves little. The owner,
    // item and text are read through the pointer to show that it leads to a line of the present
    // tree.
    EXPECT_EQ(line->treeWidget(), &tree);
    EXPECT_EQ(OrgTree::ItemOf(line), indiana);
    EXPECT_EQ(line->text(0), "19th Indiana");
    // Without all items the units have no lines, and the table forgets them.
    tree.SetAllItems(false);
    tree.Fill();
    EXPECT_EQ(tree.FindItem(indiana), nullptr);
    // The brigade one level above the unit is a formation, so its line and its table entry
    // survive.
    EXPECT_NE(tree.FindItem(_engine._ob.FindItem("1.2.2")), nullptr);
}

TEST_F(OrgTreeTest, FindingALineThroughTheTableOrByWalkingAgrees)
{
    // Both trees get the same items and settings and differ only in the table, so any disagreement
    // comes from the way of looking up.
    OrgTree walked("Forces", _top);
    OrgTree tabled("Forces", _top);
    tabled.MakeItemTable();
    EXPECT_TRUE(tabled.HasItemTable());
    EXPECT_FALSE(walked.HasItemTable());
    for (OrgTree *tree : {&walked, &tabled}) {
        tree->SetSideNodes(true);
        tree->Fill();
    }
    // The formations, then the leaders, units, wagons and gunboats.
    List<Item *> all;
    _engine._ob.CollectFormations(all);
    List<Item *> leaves;
    _engine._ob.CollectAll(leaves);
    all.AppendAll(leaves);
    ASSERT_EQ(all.Count(), 25);
    int found = 0;
    for (ListIterator<Item *> it(all); const auto *node = it.Next();) {
        const Item *item = node->_value;
        QTreeWidgetItem *a = walked.FindItem(item);
        QTreeWidgetItem *b = tabled.FindItem(item);
        // This stops the test when just one of the two is null, so once a is known to be non-null
        // below, b may be used as well.
        ASSERT_EQ(a == nullptr, b == nullptr) << item->_name.Text();
        // Without all items only formations have lines.
        EXPECT_EQ(a != nullptr, item->IsFormation()) << item->_name.Text();
        if (a == nullptr) continue;
        ++found;
        EXPECT_EQ(OrgTree::ItemOf(a), item);
        EXPECT_EQ(OrgTree::ItemOf(b), item);
        EXPECT_EQ(a->text(0), b->text(0));
    }
    // Of the 25 items only the seven formations named in the first test have lines; the other 18
    // are skipped above.
    EXPECT_EQ(found, 7);
    // The root and the side nodes give a null item too, so a walk that merely compared items would
    // wrongly return the root here.
    EXPECT_EQ(walked.FindItem(nullptr), nullptr);
}

TEST_F(OrgTreeTest, TheRootAndWithLeavesOnlyFormationsGiveNoOrganisation)
{
    OrgTree tree("Forces", _top);
    tree.Fill();
    EXPECT_EQ(tree.GetSelectedOrg(), nullptr);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    tree.setCurrentItem(root);
    EXPECT_EQ(tree.GetSelectedOrg(), nullptr);
    tree.setCurrentItem(root->child(0));
    EXPECT_EQ(tree.GetSelectedOrg(), _engine._ob.FindItem("1"));

    tree.SetLeavesOnlySelectable(true);
    tree.Fill();
    // The root is fetched again because the refill replaced the lines; the earlier pointer must
    // not be used any more.
    root = tree.topLevelItem(0);
    QTreeWidgetItem *corps = root->child(0);
    EXPECT_EQ(corps->text(0), "First Corps");
    tree.setCurrentItem(corps);
    EXPECT_EQ(tree.GetSelectedOrg(), nullptr);
    // The corps keeps its line as a parent for the leaves but no longer answers for its item:
    // selecting the line and looking the item up both give null.
    EXPECT_EQ(tree.FindItem(_engine._ob.FindItem("1")), nullptr);
    // The leaves are there though all items is off, and they carry their item.
    QTreeWidgetItem *leaf = tree.FindItem(_engine._ob.FindItem("1.1"));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->parent(), corps);
    tree.setCurrentItem(leaf);
    EXPECT_EQ(tree.GetSelectedOrg(), _engine._ob.FindItem("1.1"));
}

TEST_F(OrgTreeTest, FirstShowFillsTheTreeAndMissingPicturesDrawNone)
{
    OrgTree tree("Forces", _top);
    EXPECT_FALSE(tree.SetImageList("NoSuchStrip", 18, WhiteColour));
    EXPECT_EQ(tree.ImageCount(), 0);
    // Nothing has called Fill yet, so the line found after show() must come from the show itself.
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    tree.show();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    for (QTreeWidgetItem *line : Lines(tree.topLevelItem(0)))
        EXPECT_EQ(Picture(line), -1);
    // Later shows keep the lines (and their selection).
    tree.setCurrentItem(tree.topLevelItem(0)->child(0));
    tree.hide();
    tree.show();
    // A second fill would have dropped the current line, so a selection that is still there shows
    // that the lines were kept.
    EXPECT_NE(tree.GetSelectedOrg(), nullptr);
}

// A tree that chooses its own pictures, as the players' tree does.
class OnePictureTree : public OrgTree
{
public:
    using OrgTree::OrgTree;
    // Returning -1 leaves a line without a picture; any other value is a cell of the image list.
    int ImageOf(const Item *item) const override { return item->Type() == ItemBrigade ? 4 : -1; }
};

TEST_F(OrgTreeTest, ADerivedTreeChoosesThePictures)
{
    OnePictureTree tree("Forces", _top);
    ASSERT_TRUE(tree.SetImageList("Sides", 18, WhiteColour));
    tree.Fill();
    for (QTreeWidgetItem *line : Lines(tree.topLevelItem(0))) {
        const bool brigade = OrgTree::ItemOf(line)->Type() == ItemBrigade;
        // Without side nodes the base class would show cell 8 or 9, so a 4 can only come from the
        // override.
        EXPECT_EQ(Picture(line), brigade ? 4 : -1) << line->text(0).toStdString();
    }
}

} // namespace
