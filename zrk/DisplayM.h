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
#include <vector>

class Item;
class OrgTree;
class QLineEdit;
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

    Units *_engine;
    OrgTree *_tree;
    Item *_chosen;
    std::unique_ptr<Callbackk> _on_selected;
};

// The display layer of the main window: every view command of the map and the panels.
class DisplayMenu : public MeleeMenu
{
public:
    DisplayMenu(bool campaign_game, int campaign_side, QWidget *parent = nullptr);
    ~DisplayMenu() override;
};
