#pragma once
// The order-of-battle tree: a root line, optionally one node per side, and the formations (and,
// when asked, the leaders and units) of the given top items in order-of-battle order, each line
// with a small picture. The organisation dialog picks a formation in it; the players' tree of the
// multi-player layer derives from it and gives the lines its own pictures.

#include "common/addons/lib/List.h"
#include "common/platform/Gdi.h"

#include <QIcon>
#include <QString>
#include <QTreeWidget>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class Item;
class QShowEvent;

class OrgTree : public QTreeWidget
{
public:
    // The side nodes' pictures; without side nodes every line takes its side's.
    static constexpr int UnionPicture = 8;
    static constexpr int ConfederatePicture = 9;

    // Every flag off, no pictures, no item table. The items stay the order of battle's.
    OrgTree(const QString &root_text, const List<Item *> &items, QWidget *parent = nullptr);
    ~OrgTree() override;

    void SetSideNodes(bool on) { _side_nodes = on; }
    void SetAllItems(bool on) { _all_items = on; }
    void SetLeavesOnlySelectable(bool on) { _leaves_only_selectable = on; }
    void SetHideSide(int side, bool on);
    // The top items from now on (a copy of the list; the items stay the order of battle's), for
    // an order of battle read after the tree was made; the next Fill shows them.
    void SetItems(const List<Item *> &items);

    // Looks lines up by item through a table from now on.
    void MakeItemTable();
    // The pictures of "Resources/<name>.bmp", each `width` pixels wide and as high as the file,
    // the mask colour transparent. False, with no pictures, when the file cannot be read.
    bool SetImageList(const char *resource, int width, Colour mask);
    void Fill();
    // The line of an item, null when it has none.
    QTreeWidgetItem *FindItem(const Item *item) const;
    // The item of the selected line; null for none, the root, a side node or (with leaves only
    // selectable) a formation.
    Item *GetSelectedOrg() const;
    // The picture of an item's line; negative for none.
    virtual int ImageOf(const Item *item) const;

    // The item a line stands for, null for none.
    static Item *ItemOf(const QTreeWidgetItem *line);
    int ImageCount() const { return _images ? static_cast<int>(_images->size()) : 0; }
    bool HasItemTable() const { return _item_table != nullptr; }

protected:
    void showEvent(QShowEvent *event) override;
    // Shows that picture at the line; nothing without pictures or for a number outside them.
    void SetPicture(QTreeWidgetItem *line, int picture) const;

    bool _side_nodes;
    bool _all_items;
    bool _leaves_only_selectable;
    std::array<bool, 2> _hide_side;

private:
    using ItemTable = std::unordered_map<const Item *, QTreeWidgetItem *>;

    void Insert(Item *item, QTreeWidgetItem *parent);
    static QTreeWidgetItem *Search(QTreeWidgetItem *line, const Item *item);

    QString _root_text;
    List<Item *> _items; // a copy of the list; the items are the order of battle's
    std::optional<std::vector<QIcon>> _images;
    std::unique_ptr<ItemTable> _item_table;
    bool _created;
};
