// The order-of-battle tree that the organisation and players' dialogs pick formations from.

#include "info/OrgTree.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/Dc.h"
#include "common/vulm/lib/Dib.h"
#include "gr/ArtLayout.h"
#include "src/Base/Counter.h"
#include "src/Base/Side.h"

#include <QPixmap>
#include <QShowEvent>

namespace {

// A line's item is kept as its data in this role of column 0.
constexpr int ItemRole = Qt::UserRole;

QString ItemName(const Item &item)
{
    return QString::fromLatin1(item._name.Text());
}

} // namespace

OrgTree::OrgTree(const QString &root_text, const List<Item *> &items, QWidget *parent)
    : QTreeWidget(parent)
    , _side_nodes(false)
    , _all_items(false)
    , _leaves_only_selectable(false)
    , _hide_side{false, false}
    , _root_text(root_text)
    , _items(items)
    , _created(false)
{
    XC_TRACE(TraceLevel);
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

OrgTree::~OrgTree() = default;

// The flag is read while lines are inserted, so a change shows only at the next Fill. A side other
// than 0 or 1 is ignored, which keeps the index inside the array.
void OrgTree::SetHideSide(int side, bool on)
{
    if (side == 0 || side == 1) _hide_side[static_cast<std::size_t>(side)] = on;
}

// The new table starts empty and replaces an existing one. Until Fill has run again, FindItem
// looks only in this table and returns null for items whose lines are already shown.
void OrgTree::MakeItemTable()
{
    _item_table = std::make_unique<ItemTable>();
}

bool OrgTree::SetImageList(const char *resource, int width, Colour mask)
{
    XC_TRACE(TraceLevel);
    // Emplacing first drops the earlier pictures, so each failure below leaves an empty vector,
    // for which SetPicture rejects every number.
    _images.emplace();
    const Dib dib(ResourceFileName(resource).c_str());
    if (dib.IsEmpty() || width <= 0) return false;
    const QImage sheet = DibToImage(dib.Ref(), nullptr, QRect(0, 0, dib.Width(), dib.Height()));
    if (sheet.isNull()) return false;
    const QRgb transparent = ToPixel(mask);
    // The division drops a partial picture at the right edge: a sheet 100 pixels wide with a width
    // of 16 gives 6 pictures and leaves 4 columns unused.
    for (int n = 0; n < dib.Width() / width; ++n) {
        QImage picture =
            sheet.copy(n * width, 0, width, dib.Height()).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
            // Setting the alpha bits before comparing lets the colour alone decide; a matching
            // pixel becomes 0, which is fully transparent in ARGB32.
            for (int x = 0; x < picture.width(); ++x)
                if ((row[x] | 0xFF000000u) == transparent) row[x] = 0;
        }
        _images->push_back(QIcon(QPixmap::fromImage(picture)));
    }
    setIconSize(QSize(width, dib.Height()));
    return true;
}

int OrgTree::ImageOf(const Item *item) const
{
    if (item == nullptr) return -1;
    // Without side nodes the picture follows the side: side 1 gives 1 + 8 = 9, the
    // ConfederatePicture.
    return _side_nodes ? item->Type() : item->_side + UnionPicture;
}

void OrgTree::SetPicture(QTreeWidgetItem *line, int picture) const
{
    if (!_images || picture < 0 || picture >= static_cast<int>(_images->size())) return;
    line->setIcon(0, (*_images)[static_cast<std::size_t>(picture)]);
}

void OrgTree::SetItems(const List<Item *> &items)
{
    // Lines already in the tree keep pointing to the previous items until Fill clears them.
    _items = items;
}

void OrgTree::Fill()
{
    XC_TRACE(TraceLevel);
    // clear() deletes the lines the old table points to, so an existing table is renewed before
    // the tree is refilled.
    if (_item_table != nullptr) MakeItemTable();
    clear();
    auto *root = new QTreeWidgetItem(QStringList(_root_text));
    addTopLevelItem(root);
    // Both entries start as the root, so without side nodes the top items hang directly below it.
    std::array<QTreeWidgetItem *, 2> side_nodes = {root, root};
    if (_side_nodes) {
        for (int side = 0; side < 2; ++side) {
            auto *node =
                new QTreeWidgetItem(root, QStringList(QString::fromLatin1(SideName(side))));
            SetPicture(node, UnionPicture + side);
            side_nodes[static_cast<std::size_t>(side)] = node;
        }
    }
    for (ListIterator<Item *> it(_items); const auto *node = it.Next();) {
        Item *item = node->_value;
        if (item == nullptr) continue;
        // Any side other than 1 goes below the first node.
        const int side = item->_side == 1 ? 1 : 0;
        Insert(item, side_nodes[static_cast<std::size_t>(side)]);
    }
    root->setExpanded(true);
    if (_side_nodes) {
        side_nodes[0]->setExpanded(true);
        side_nodes[1]->setExpanded(true);
    }
}

void OrgTree::Insert(Item *item, QTreeWidgetItem *parent)
{
    const int side = item->_side;
    // Returning here also leaves out everything below a hidden item, since its children are
    // reached only through it.
    if ((side == 0 || side == 1) && _hide_side[static_cast<std::size_t>(side)]) return;
    const bool formation = item->IsFormation();
    if (!formation && !_all_items && !_leaves_only_selectable) return;
    auto *line = new QTreeWidgetItem(parent, QStringList(ItemName(*item)));
    // With leaves only selectable, a formation still gets a line but neither data nor a table
    // entry, so GetSelectedOrg and FindItem return null for it.
    if (!(_leaves_only_selectable && formation)) {
        line->setData(0, ItemRole, QVariant::fromValue(static_cast<void *>(item)));
        if (_item_table != nullptr) (*_item_table)[item] = line;
    }
    if (_images) SetPicture(line, ImageOf(item));
    if (!formation) return;
    for (const auto &child : static_cast<const CompoundItem *>(item)->_children)
        Insert(child.get(), line);
}

Item *OrgTree::ItemOf(const QTreeWidgetItem *line)
{
    if (line == nullptr) return nullptr;
    // A line without data holds an invalid QVariant, which converts to a null pointer.
    return static_cast<Item *>(line->data(0, ItemRole).value<void *>());
}

// Searches depth first, the line before its children. A null item would match the root, which has
// no data; FindItem rules that out beforehand.
QTreeWidgetItem *OrgTree::Search(QTreeWidgetItem *line, const Item *item)
{
    if (ItemOf(line) == item) return line;
    for (int i = 0; i < line->childCount(); ++i)
        if (QTreeWidgetItem *found = Search(line->child(i), item)) return found;
    return nullptr;
}

QTreeWidgetItem *OrgTree::FindItem(const Item *item) const
{
    if (item == nullptr) return nullptr;
    if (_item_table != nullptr) {
        const auto found = _item_table->find(item);
        return found == _item_table->end() ? nullptr : found->second;
    }
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (QTreeWidgetItem *found = Search(topLevelItem(i), item)) return found;
    return nullptr;
}

Item *OrgTree::GetSelectedOrg() const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? nullptr : ItemOf(selected.first());
}

void OrgTree::showEvent(QShowEvent *event)
{
    // Creating the window fills the tree once; the flags are set before it is shown.
    if (!_created) {
        _created = true;
        Fill();
    }
    QTreeWidget::showEvent(event);
}
