// The players' dialog of network play, where organisations are handed to players and players are
// promoted.

#include "zrk/ModemMulti.h"

#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/InputGuard.h"
#include "common/vulm/lib/Bitmap.h"
#include "common/vulm/lib/Dib.h"
#include "gr/ArtLayout.h"
#include "info/DrawnRows.h"
#include "src/Ai/Control.h"
#include "src/Base/Counter.h"
#include "zrk/DialogParts.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

// The row's flags are kept as its data.
constexpr int FlagsRole = Qt::UserRole;
// Lists and trees cut their pictures from this one strip, each 18 pixels wide. The first is for an
// organisation nobody holds; the players' numbers start at the second.
constexpr const char *PlayersStrip = "Players";
constexpr const char *FontFace = "MS Sans Serif";

// The dialog's template, in dialog units: two columns (Union, Rebel), each a caption, the players'
// list, a caption and the organisation tree; the four buttons along the bottom.
constexpr QRect PlayersRect(0, 0, 320, 236);
// With a width of 149 the first column ends at 156 and the second at 313, which leaves 8 units
// between them and 7 at each edge of the 320.
constexpr int ColumnLeft[2] = {7, 164};
constexpr int PlayersColumnWidth = 149;
constexpr int ListCaptionTop = 5;
// The parts stack without overlap: caption 5 to 14, list 15 to 67, caption 72 to 81, tree 82 to
// 206, buttons from 213.
constexpr int ListTop = 15;
constexpr int ListHeight = 52;
constexpr int TreeCaptionTop = 72;
constexpr int TreeTop = 82;
constexpr int TreeHeight = 124;
constexpr int CaptionHeight = 9;
constexpr int PlayersButtonTop = 213;
constexpr int ButtonLeft[4] = {24, 98, 172, 246};
constexpr const char *ListCaptions[2] = {"Union Players", "Rebel Players"};
constexpr const char *TreeCaptions[2] = {"Union Assignments", "Rebel Assignments"};
// This order is shared by index with ButtonLeft, with the ids and targets in the constructor and
// with UpdateButtons; change them together.
constexpr const char *ButtonTexts[4] = {"Assign", "Deassign", "Promote", "Switch"};

// The centre at three quarters of the main window's width and height.
constexpr float Placement = 0.75F;
constexpr int PlayersSaveFlags = CSmartDialog::SavePosition;
// The dialog base's mark of a remembered position.
constexpr const char *SavedPositionKey = "POS_SAVED";

List<Item *> TopItems(const Control &engine)
{
    // The pointers are borrowed: the order of battle goes on owning the items, so they are good
    // only while it keeps them.
    List<Item *> top;
    for (const auto &item : engine._ob._items)
        top.Append(item.get());
    return top;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// PlayerList

PlayerList::PlayerList(QWidget *parent)
    : QListWidget(parent)
    , _normal(FontFace, RowHeight, FW_NORMAL)
    , _bold(FontFace, RowHeight, FW_BOLD)
{
    XC_TRACE(TraceLevel);
    setItemDelegate(new DrawnRowDelegate<PlayerList>(this, RowHeight));
    // Lets the view measure one row for all, which holds because the rows share RowHeight.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    const Dib strip(ResourceFileName(PlayersStrip).c_str());
    // Without the strip the rows show their names alone.
    if (!strip.IsEmpty()) _strip = std::make_unique<XCBitmap>(strip, WhiteColour, nullptr);
}

// Defined here because the header only declares XCBitmap, and the unique_ptr needs the complete
// type to delete it.
PlayerList::~PlayerList() = default;

void PlayerList::Fill(const PlayerEntries &players)
{
    // The selection is kept by position, not by player: after a change of order the same row may
    // show somebody else. With row 2 selected and two players left, 2 < 2 fails below and no row
    // is set.
    const int selected = currentRow();
    clear();
    ListIterator<MultiPlayer> it(players);
    while (const ListNode<MultiPlayer> *node = it.Next()) {
        // The name as typed; it is drawn as plain text.
        auto *row = new QListWidgetItem(QString::fromUtf8(node->_value._name.Text()), this);
        // A copy taken at the fill, so a player marked done turns red only after the next Fill.
        row->setData(FlagsRole, node->_value._flags);
    }
    if (selected >= 0 && selected < count()) setCurrentRow(selected);
}

int PlayerList::RowFlags(int row) const
{
    const QListWidgetItem *entry = item(row);
    // Qt gives null for a row out of range; such a row counts as not done.
    return entry == nullptr ? 0 : entry->data(FlagsRole).toInt();
}

void PlayerList::DrawItem(QPainter &painter, const QRect &rect, int row, bool selected,
                          bool focus) const
{
    {
        // The block ends the XCDC before the painter is used directly for the frame below.
        const QPaintDevice *device = painter.device();
        XCDC dc(&painter, QSize(device->width(), device->height()));
        const XCRect r = XCRect::FromQRect(rect);
        // The background is the same for selected rows; selection and focus show only as the
        // dotted frame.
        dc.FillSolidRect(r, FromPixel(palette().color(QPalette::Base).rgb()));
        dc.SelectObject(row == 0 ? _bold : _normal);
        if (_strip != nullptr) {
            // Centres the picture: a row 14 high and a picture 12 high leave one pixel above. The
            // source offset skips the strip's first picture, so row 0 reads from x = 18 and row 2
            // from x = 54.
            const int top = r._top + (r.Height() - PictureHeight) / 2;
            _strip->Draw(&dc, {r._left, top, r._left + PictureWidth, top + PictureHeight},
                         QPoint((row + 1) * PictureWidth, 0));
        }
        const QListWidgetItem *entry = item(row);
        XCRect text = r;
        // Two pixels past the picture's 18. The indent stays when there is no strip, so names
        // start at the same place either way.
        text._left += NameIndent;
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor((RowFlags(row) & MultiPlayer::DoneFlag) != 0 ? DoneColour : NameColour);
        // DT_NOPREFIX keeps an ampersand in a name as a character; otherwise it would be taken as
        // an underline mark.
        dc.DrawText(entry == nullptr ? QString() : entry->text(), text,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (selected || focus) {
        painter.save();
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
        // shrunk by one to stay inside the row.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.restore();
    }
}

// ---------------------------------------------------------------------------------------------
// PlayerTree

PlayerTree::PlayerTree(const List<Item *> &items, const MultiPlayers &players, int side,
                       QWidget *parent)
    : OrgTree(QString::fromLatin1(RootText), items, parent)
    , _players(players)
    , _side(side == 0 ? 0 : 1)
{
    // The tree is not filled here; that waits for FillTree or the first showing.
    MakeItemTable();
    (void)SetImageList(PlayersStrip, PlayerList::PictureWidth, WhiteColour);
}

int PlayerTree::ImageOf(const Item *item) const
{
    // Read from the live player lists and not cached here, so RefreshPictures is enough to show a
    // change.
    return _players.ImageOf(item);
}

void PlayerTree::FillTree()
{
    Fill();
    RefreshPictures();
}

void PlayerTree::RefreshPictures()
{
    // Before the first fill there is no root line, so a refresh may be asked for at any time.
    if (topLevelItemCount() == 0) return;
    QTreeWidgetItem *root = topLevelItem(0);
    // The root is a heading with no organisation behind it, so it gets a fixed picture and the
    // walk begins with its children.
    SetPicture(root, RootPicture);
    RefreshBelow(root);
}

void PlayerTree::RefreshBelow(QTreeWidgetItem *line)
{
    for (int i = 0; i < line->childCount(); ++i) {
        QTreeWidgetItem *child = line->child(i);
        // A line without an item keeps its picture, but the walk still goes on to the lines below
        // it.
        if (const Item *item = ItemOf(child)) SetPicture(child, ImageOf(item));
        RefreshBelow(child);
    }
}

void PlayerTree::showEvent(QShowEvent *event)
{
    // The first showing fills the tree; the root's picture comes with the numbers.
    OrgTree::showEvent(event);
    RefreshPictures();
}

// ---------------------------------------------------------------------------------------------
// MultiDialog

MultiDialog::MultiDialog(const MultiPlayers &players, const Control &engine, Callbacks callbacks,
                         QWidget *parent)
    : CSmartDialog(TemplateName, parent, Placement, Placement, PlayersSaveFlags)
    , _players(players)
    , _engine(engine)
    , _callbacks(callbacks)
    , _lists{}
    , _trees{}
    , _buttons{}
    , _selected_row(-1)
    , _selected_side(-1)
    , _selected_org(nullptr)
    , _commander(false)
    , _host(false)
{
    XC_TRACE(TraceConstructor);
    setModal(false);
    setWindowTitle(QString::fromLatin1(Caption));
    const QFont &units = font();
    const List<Item *> top = TopItems(engine);
    for (int side = 0; side < 2; ++side) {
        const int left = ColumnLeft[side];
        auto caption = [&](const char *text, int y) {
            auto *label = new QLabel(QString::fromLatin1(text), this);
            label->setGeometry(
                MapDialogRect(units, QRect(left, y, PlayersColumnWidth, CaptionHeight)));
        };
        caption(ListCaptions[side], ListCaptionTop);
        auto *list = new PlayerList(this);
        SetControlId(list, side == 0 ? UnionPlayersId : RebelPlayersId);
        list->setGeometry(
            MapDialogRect(units, QRect(left, ListTop, PlayersColumnWidth, ListHeight)));
        // The side is captured by value, since the loop variable is gone when the signal comes.
        connect(list, &QListWidget::currentRowChanged, this,
                [this, side](int row) { SelectRow(side, row); });
        _lists[static_cast<size_t>(side)] = list;

        caption(TreeCaptions[side], TreeCaptionTop);
        auto *tree = new PlayerTree(top, players, side, this);
        SetControlId(tree, side == 0 ? UnionTreeId : RebelTreeId);
        tree->setGeometry(
            MapDialogRect(units, QRect(left, TreeTop, PlayersColumnWidth, TreeHeight)));
        connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, tree] { SelectOrg(tree); });
        _trees[static_cast<size_t>(side)] = tree;
    }
    // A tree that takes the focus tells its selection again (the other tree's may be current).
    for (PlayerTree *tree : _trees)
        tree->installEventFilter(this);
    const int ids[4] = {AssignId, DeassignId, PromoteId, SwitchId};
    // These are addresses inside the dialog's own _callbacks, not inside the constructor's
    // parameter, which ends with the constructor. A click therefore reads the pointer as it stands
    // at that moment.
    Callbackk *const *targets[4] = {&_callbacks._assign, &_callbacks._deassign,
                                    &_callbacks._promote, &_callbacks._switch};
    for (size_t i = 0; i < 4; ++i) {
        auto *button = new QPushButton(QString::fromLatin1(ButtonTexts[i]), this);
        SetControlId(button, ids[i]);
        // Push buttons in a QDialog are auto-default, so Enter pressed in a list could otherwise
        // click one of them.
        button->setAutoDefault(false);
        button->setGeometry(MapDialogRect(
            units, QRect(ButtonLeft[i], PlayersButtonTop, DialogButtonWidth, DialogButtonHeight)));
        Callbackk *const *target = targets[i];
        ConnectCommand(button, &QPushButton::clicked, this, [target] { Call(*target); });
        _buttons[i] = button;
    }
    resize(MapDialogRect(units, PlayersRect).size());
    FillTrees();
    // Filling waits until both lists exist, because a selection in one makes SelectRow reach for
    // the other.
    FillLists();
    UpdateButtons();
}

MultiDialog::~MultiDialog() = default;

void MultiDialog::Call(Callbackk *callback)
{
    // A callback may be left null; its button or selection then does nothing outside the dialog.
    if (callback != nullptr) (*callback)();
}

void MultiDialog::SetCommander(bool on)
{
    _commander = on;
    UpdateButtons();
}

void MultiDialog::SetHost(bool on)
{
    _host = on;
    UpdateButtons();
}

void MultiDialog::UpdateButtons()
{
    // Indices follow ButtonTexts. The two flags are independent, so a host who also commands his
    // side has all four buttons. The selection plays no part: a callback must be ready for a row
    // and side of -1 and a null organisation.
    _buttons[0]->setEnabled(_commander);
    _buttons[1]->setEnabled(_commander);
    _buttons[2]->setEnabled(_host);
    _buttons[3]->setEnabled(_host);
}

void MultiDialog::FillLists()
{
    for (int side = 0; side < 2; ++side)
        _lists[static_cast<size_t>(side)]->Fill(_players.Side(side));
    // The remembered row may have gone with a player.
    if (_selected_side >= 0 && _players.At(_selected_side, _selected_row) == nullptr) {
        // Row and side are cleared together, so a side of -1 means that no player is chosen. If
        // row 2 was chosen and two players remain, At finds nobody and the choice goes.
        _selected_row = -1;
        _selected_side = -1;
    }
}

void MultiDialog::FillTrees()
{
    for (int side = 0; side < 2; ++side) {
        PlayerTree *tree = _trees[static_cast<size_t>(side)];
        const int other = 1 - side;
        // Refilling drops the selection; the remembered organisation stays until one is chosen.
        const QSignalBlocker quiet(tree);
        // Both sides are set before FillTree, so that the fill can leave out what is hidden. For
        // the Union tree side 1 is hidden in any case, side 0 only when the engine reports fog of
        // war for it.
        tree->SetHideSide(other, true);
        tree->SetHideSide(side, _engine.HasFogOfWar(side));
        tree->FillTree();
    }
}

void MultiDialog::RefreshPictures()
{
    for (PlayerTree *tree : _trees)
        tree->RefreshPictures();
}

void MultiDialog::SelectRow(int side, int row)
{
    // A list reports -1 when it has no current row. Ignoring it keeps the remembered choice
    // through a refill; FillLists then checks whether that row still exists.
    if (row < 0) return;
    _selected_row = row;
    _selected_side = side;
    // One row is selected across both lists.
    PlayerList *other = _lists[static_cast<size_t>(1 - side)];
    // Clearing the other list is no choice by the player, so its signal is held back; if it came,
    // the row test above would end it.
    const QSignalBlocker quiet(other);
    other->setCurrentRow(-1);
}

void MultiDialog::SelectOrg(PlayerTree *tree)
{
    Item *selected = tree->GetSelectedOrg();
    // Focus events repeat the same selection, and this keeps them from calling _focus again. Null
    // counts as a value too, so losing the selection is reported once.
    if (selected == _selected_org) return;
    // Stored before the call, so that a callback asking SelectedOrg gets the new choice.
    _selected_org = selected;
    Call(_callbacks._focus);
}

bool MultiDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning to a tree whose line is still selected brings no itemSelectionChanged. With one
    // organisation selected in each tree, the focus event is what makes the first one current
    // again. The event is then passed on, so the tree still handles it.
    if (event->type() == QEvent::FocusIn) {
        for (PlayerTree *tree : _trees)
            if (watched == tree) SelectOrg(tree);
    }
    return CSmartDialog::eventFilter(watched, event);
}

bool MultiDialog::OnInitDialog()
{
    (void)CSmartDialog::OnInitDialog();
    UpdateButtons();
    return true;
}

void MultiDialog::OnShowWindow(bool show)
{
    CSmartDialog::OnShowWindow(show);
    // A place the player chose is kept; the first showing puts the centre at three quarters of
    // the main window, on the screen.
    if (!show || GetPreference(SavedPositionKey, 0) != 0) return;
    const QWidget *main_window = parentWidget();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The window's corner is mapped to screen coordinates, as the dialog is a window of its own.
    // Without a parent the primary screen serves instead, and without a screen an empty rectangle.
    const QRect area = main_window != nullptr
                           ? QRect(main_window->mapToGlobal(QPoint(0, 0)), main_window->size())
                           : (screen != nullptr ? screen->availableGeometry() : QRect());
    QRect placed(QPoint(0, 0), size());
    // A main window of 800 by 600 at (100, 50) gives the centre (100 + 600, 50 + 450), that is
    // (700, 500).
    placed.moveCenter(
        QPoint(area.left() + area.width() * 3 / 4, area.top() + area.height() * 3 / 4));
    setGeometry(placed);
    // Comes last because a centre this far out can push the dialog over the edge: one 500 wide,
    // centred at 700, reaches to about 950.
    FitToMonitor(placed);
}

void MultiDialog::hideEvent(QHideEvent *event)
{
    CSmartDialog::hideEvent(event);
    // Minimised with its owner it stays open, and so does its choice.
    if (event->spontaneous() || _selected_org == nullptr) return;
    // Cleared before the call, so the callback finds no organisation. The tree keeps its own
    // selected line, and when it next takes the focus SelectOrg announces that line again.
    _selected_org = nullptr;
    Call(_callbacks._focus);
}

void MultiDialog::OnClose()
{
    // The map's highlight of the chosen organisation goes with the dialog.
    _selected_org = nullptr;
    // The choice is already null when the base closes the dialog, so a hideEvent that follows
    // returns early and does not call _focus a second time.
    Call(_callbacks._focus);
    CSmartDialog::OnClose();
}
