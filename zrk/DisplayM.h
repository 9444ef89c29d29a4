#pragma once
// The display layer's dialogs: the search for a leader, unit or formation by name, and the
// organisation tree. Neither moves the map itself: the search only hands back the item chosen,
// and the organisation dialog calls the layer back through its owned callback whenever the
// tree's selection changes, so that the layer shows the organisation while the dialog is open.

#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/List.h"
#include "common/vulm/lib/SmartDialog.h"
#include "zrk/MeleeM.h"

#include <QString>

#include <memory>
#include <span>
#include <vector>

class Item;
class OrgTree;
class QLineEdit;
class QEvent;
class QListWidget;
class Units;

class FindDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "FindDialog";
    static constexpr int ListId = 1201;
    static constexpr int EditId = 1202;
    static constexpr int SearchId = 1203;
    static constexpr int PromptId = 1204;
    static constexpr int ResultsId = 1205;
    static constexpr int HelpId = 9;
    // The longest search text read from the edit.
    static constexpr int MaxSearch = 79;

    // The engine is borrowed; its order of battle is searched.
    FindDialog(const char *template_name, QWidget *parent, Units *engine);
    ~FindDialog() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // "Search": the list filled with the names of the items matching the edit's text, the first
    // one selected and copied into the edit.
    void OnSearch();
    // The item chosen when the dialog closed; null for none.
    Item *Chosen() const { return _chosen; }
    // The text searched for: the first line of the edit's text, at most MaxSearch characters.
    static QString SearchText(const QString &text);

private:
    void OnSelectionChanged();
    // The chosen item as the dialog closes: the selected result's own item while the edit still
    // shows that result's name (two items may share a name), else the first item found for the
    // edit's text.
    void Choose();

    Units *_engine;
    QListWidget *_list;
    QLineEdit *_edit;
    Item *_chosen;
    std::vector<Item *> _results; // the items of the list's lines, in order
};

class OrgDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "OrgDialog";
    static constexpr int TreeId = 101;
    static constexpr int HelpId = 9;

    // The engine is borrowed; the callback, owned, runs after each change of the tree's selection
    // (null: none).
    OrgDialog(const char *template_name, QWidget *parent, Units *engine,
              std::unique_ptr<Callbackk> on_selected);
    ~OrgDialog() override;

    bool OnInitDialog() override;
    // Each showing reads the fog of war afresh and refills the tree: the dialog object lives as
    // long as the window and is run again and again.
    void OnShowWindow(bool show) override;
    void OnOK() override;
    void OnCancel() override;

    // The organisation chosen in the tree; null for none.
    Item *Chosen() const { return _chosen; }
    OrgTree *Tree() const { return _tree; }

private:
    void OnSelectionChanged();
    // The order of battle's top items as the engine holds them now.
    List<Item *> TopItems() const;

    Units *_engine;
    OrgTree *_tree;
    Item *_chosen;
    std::unique_ptr<Callbackk> _on_selected;
};

// What a command of the View menu does.
enum class DisplayCommandKind : int {
    Setting,    // flips a bool setting, whose handler sets the map view
    ViewFlag,   // flips a display flag of the map view
    Range,      // a range overlay of the map view
    FullScreen, // the map alone in the frame
    Zoom,       // a zoom level
    Dialog,     // runs a dialog
};

// One command of the View menu: id, menu text, the setting it flips (Setting only) or the zoom
// level (Zoom only).
struct DisplayCommand
{
    int _id;
    const char *_text;
    DisplayCommandKind _kind;
    const char *_key;
    int _value;
};

// Every command of the View menu, ids ascending; the row of an id, or null.
std::span<const DisplayCommand> DisplayCommands();
const DisplayCommand *FindDisplayCommand(int id);
// The Highlight submenu's ids in its menu order, and the text of each.
std::span<const int> HighlightMenuOrder();
const char *HighlightText(int id);

// The display layer of the main window: the View menu with its Highlight submenu, the zoom keys
// and the mouse wheel, stepping through the stacks that can still act, the search by name, the
// organisation tree and the overview map. Nearly every command flips a display flag of the map
// view or a display setting; every flag it shows lives there, not here.
class DisplayMenu : public MeleeMenu
{
public:
    static constexpr int FirstViewCommand = 701;
    static constexpr int LastViewCommand = 729;
    static constexpr int ReachableCommand = 707;
    static constexpr int VisibleCommand = 708;
    static constexpr int CommandRangeCommand = 709;
    static constexpr int OrganizationCommand = 718;
    static constexpr int SearchCommand = 719;
    static constexpr int JumpCommand = 720;
    static constexpr int FirstZoomCommand = 724; // 724 + level, up to 728
    static constexpr int FireRangeCommand = 729;
    static constexpr int FirstHighlightCommand = 801; // 801 + highlight mode
    static constexpr int LastHighlightCommand = 816;
    static constexpr int OrganizationHighlightCommand = 811;
    static constexpr int CommandedHighlightCommand = 816;
    static constexpr int ZoomInCommand = 1501;
    static constexpr int ZoomOutCommand = 1502;
    static constexpr int NextStackCommand = 1503;
    static constexpr int PrevStackCommand = 1504;
    static constexpr int MaxZoom = 4;

    static constexpr const char *ReachableRefusal =
        "Cannot highlight reachable hexes unless in Movement Phase";
    static constexpr const char *FireRangeRefusal =
        "Cannot highlight fire range unless in Movement/Fire Phase";
    static constexpr const char *RemoteStackRefusal =
        "Cannot advance to next stack under Remote Control";
    static constexpr const char *FogStackRefusal =
        "Next Stack may not be used when FOW is in effect";
    static constexpr const char *AllConsideredText = "All units have been considered";
    static constexpr const char *NextStackCaption = "Next Stack Dialog";
    static constexpr const char *PrevStackCaption = "Previous Stack Dialog";
    static constexpr const char *NotFoundText = "Unable to find string in order-of-battle";
    static constexpr const char *FindErrorCaption = "Find Error";
    static constexpr const char *ExtremeFogText = "Cannot attempt to find units under Extreme FOW";
    static constexpr const char *FindFogCaption = "Find FOW";
    static constexpr const char *NotOnMapText = "Unable to find selected unit on map";
    static constexpr const char *NotVisibleText = "Unit is not visible at this time";
    static constexpr const char *JumpTemplate = "JumpDialog";

    DisplayMenu(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~DisplayMenu() override;

    // ---- the chain
    // The lower layers' creation, then the start zoom: the command line's view, else the
    // setting "initial".
    int OnCreate() override;
    void MakeDialogs() override;
    void DestroyDialogs() override;

    // ---- the View menu
    // A command of the table that flips a setting, a flag or an overlay, or sets a zoom level.
    void OnDisplayCommand(int id);
    // Check marks of 701 to 729.
    void OnUpdateDisplay(CommandUi &update);
    // The zoom level, the hex at the window centre staying in the middle while Alt is held, else
    // the current hex.
    void SetZoom(int level);
    void OnZoomIn();
    void OnZoomOut();
    // A wheel turn: positive zooms in, negative out; nothing unless "wheel" is on.
    void OnMouseWheel(int delta);

    // ---- the Highlight submenu
    void OnHighlight(int id);
    void OnUpdateHighlight(CommandUi &update);

    // ---- stepping through the stacks that can still act
    void OnNextStack();
    void OnPrevStack();
    void NextStack();
    void PrevStack();

    // ---- dialogs
    // The organisation tree, modal; OK highlights the chosen organisation, Cancel none.
    void OnDisplayFind();
    // The search by name, modal, and the chosen item shown.
    void OnDisplaySearch();
    // The overview map, modal; OK moves the view to the point clicked.
    void OnDisplayJump();
    // The organisation tree's selection changed: its commanding leader shown and selected.
    void OnOrgSelected();
    OrgDialog *Organizations() const { return _org_dialog.get(); }

protected:
    // The wheel over the map zooms (or does nothing), never scrolls.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnReachableHexes();
    void OnFireRange();
    void OnCommandRange();
    // Shows the refusal of stepping through the stacks that holds; true when the step must stop.
    bool RefuseStackStep();
    void StepStacks(bool forward);
    // The chosen item of the search shown on the map.
    void ShowFound(const Item *item);
    // The leader's counter at the position (from 1) of the hex made current, shown and selected.
    void ShowCounter(HexCoord hex, int position);

    std::unique_ptr<OrgDialog> _org_dialog;
};
