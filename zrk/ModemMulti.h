#pragma once
// The players' dialog of network play: each side's players in their order (the Commander first,
// done players in red) and each side's organisations with the number of the player holding them.
// The Commander assigns organisations to his side's players; the host promotes players and moves
// them to the other side. The dialog only shows and selects: its buttons and its organisation
// selection call back into the multi-player layer, which changes the lists and tells the peers.

#include "common/platform/Dc.h"
#include "common/vulm/lib/SmartDialog.h"
#include "info/OrgTree.h"
#include "zrk/ModemPlayers.h"

#include <QListWidget>

#include <array>
#include <memory>

class Callbackk;
class Control;
class QPainter;
class QPushButton;
class XCBitmap;

// One side's players, a row each: the strip's picture of his number, then his name, bold for the
// Commander (the first row) and red while he is done. A row's data is the player's flags.
class PlayerList : public QListWidget
{
public:
    static constexpr int RowHeight = 14;
    static constexpr int PictureWidth = 18;
    static constexpr int PictureHeight = 12;
    static constexpr int NameIndent = 20;
    static constexpr Colour DoneColour = Rgb(255, 0, 0);
    static constexpr Colour NameColour = Rgb(0, 0, 0);

    explicit PlayerList(QWidget *parent = nullptr);
    ~PlayerList() override;

    // One row per player of the list, in its order; the selected row is kept when it still is one.
    void Fill(const PlayerEntries &players);
    // The flags of a row; 0 past the end.
    int RowFlags(int row) const;
    // Draws one row into its rectangle.
    void DrawItem(QPainter &painter, const QRect &rect, int row, bool selected, bool focus) const;

    const XCFont &NormalFont() const { return _normal; }
    const XCFont &BoldFont() const { return _bold; }
    bool HasPictures() const { return _strip != nullptr; }

private:
    XCFont _normal;
    XCFont _bold;
    std::unique_ptr<XCBitmap> _strip;
};

// The organisations of the order of battle, each showing the number of the player holding it.
class PlayerTree : public OrgTree
{
public:
    static constexpr const char *RootText = "Available Organizations";
    static constexpr int RootPicture = 1;

    PlayerTree(const List<Item *> &items, const MultiPlayers &players, int side,
               QWidget *parent = nullptr);

    // The holder's position in the list of the item's side; an item nobody holds shows the
    // strip's first picture.
    int ImageOf(const Item *item) const override;
    // Fills the tree and shows the numbers.
    void FillTree();
    // Shows every line's number again, after the lists or an assignment changed.
    void RefreshPictures();

    int Side() const { return _side; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RefreshBelow(QTreeWidgetItem *line);

    const MultiPlayers &_players;
    int _side;
};

// "Multi-Player Dialog" (modeless).
class MultiDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "MultiDialog";
    static constexpr const char *Caption = "Multi-Player Dialog";
    static constexpr int UnionPlayersId = 101;
    static constexpr int RebelPlayersId = 102;
    static constexpr int UnionTreeId = 103;
    static constexpr int RebelTreeId = 104;
    static constexpr int AssignId = 105;
    static constexpr int DeassignId = 106;
    static constexpr int PromoteId = 107;
    static constexpr int SwitchId = 108;

    // What the dialog calls in the multi-player layer.
    struct Callbacks
    {
        Callbackk *_focus = nullptr;
        Callbackk *_assign = nullptr;
        Callbackk *_deassign = nullptr;
        Callbackk *_promote = nullptr;
        Callbackk *_switch = nullptr;
    };

    // The lists and the engine (its order of battle and fog of war) stay the caller's and must
    // outlive the dialog.
    MultiDialog(const MultiPlayers &players, const Control &engine, Callbacks callbacks,
                QWidget *parent = nullptr);
    ~MultiDialog() override;

    // "Assign" and "Deassign" are the Commander's, "Promote" and "Switch" the host's.
    void SetCommander(bool on);
    void SetHost(bool on);
    bool IsCommander() const { return _commander; }
    bool IsHost() const { return _host; }

    // Both lists afresh from the players.
    void FillLists();
    // Both trees afresh: each leaves out the other side's organisations and its own side's when
    // that side is hidden by fog of war.
    void FillTrees();
    // The numbers at the organisations again.
    void RefreshPictures();

    int SelectedRow() const { return _selected_row; }
    int SelectedSide() const { return _selected_side; }
    Item *SelectedOrg() const { return _selected_org; }

    PlayerList *PlayersOf(int side) const { return _lists[side == 0 ? 0 : 1]; }
    PlayerTree *TreeOf(int side) const { return _trees[side == 0 ? 0 : 1]; }

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void OnClose() override;

protected:
    // A tree taking the focus tells its selection again.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // However the dialog goes away (Escape, its close button, hidden with the other modeless
    // windows), its chosen organisation goes and the map shows what it showed before.
    void hideEvent(QHideEvent *event) override;

private:
    void SelectRow(int side, int row);
    void SelectOrg(PlayerTree *tree);
    void UpdateButtons();
    static void Call(Callbackk *callback);

    const MultiPlayers &_players;
    const Control &_engine;
    Callbacks _callbacks;
    std::array<PlayerList *, 2> _lists;
    std::array<PlayerTree *, 2> _trees;
    std::array<QPushButton *, 4> _buttons;
    int _selected_row;
    int _selected_side;
    Item *_selected_org;
    bool _commander;
    bool _host;
};
