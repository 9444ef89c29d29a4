// The display layer's dialogs: the search for a leader, unit or formation by name, and the
// organisation dialog.

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/Gdi.h"
#include "common/platform/InputGuard.h"
#include "info/OrgTree.h"
#include "src/Base/Counter.h"
#include "src/Units/Units.h"
#include "zrk/DialogParts.h"
#include "zrk/DisplayM.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Two dialogs work on the engine's order of battle and leave the item picked in _chosen. The
// search dialog turns the edit's text into a list of matches, keeps _results in step with the
// list's rows, and settles the choice only as it closes. The organisation dialog rebuilds its tree
// at each showing and follows the selection live, storing it before it runs the callback. In both,
// the choice is recorded before the base class handles OK or Cancel.
constexpr int OkId = 1;
constexpr int CancelId = 2;

// The templates, in dialog units.
constexpr QRect FindRect(0, 0, 221, 157);
constexpr QRect FindPromptRect(7, 7, 120, 8);
constexpr QRect FindEditRect(7, 17, 152, 12);
constexpr QRect FindSearchRect(164, 16, 50, 14);
constexpr QRect FindResultsRect(7, 35, 120, 8);
constexpr QRect FindListRect(7, 45, 207, 84);
constexpr QRect FindOkRect(7, 136, 50, 14);
constexpr QRect FindCancelRect(62, 136, 50, 14);
// The margins are 7 units: Help ends at 164 + 50 = 214, level with the list's 7 + 207 and 7 short
// of the width 221. A control moved or widened here should keep to that edge.
constexpr QRect FindHelpRect(164, 136, 50, 14);

constexpr QRect OrgRect(0, 0, 193, 250);
constexpr QRect OrgTreeRect(7, 7, 179, 215);
constexpr QRect OrgOkRect(7, 229, 50, 14);
constexpr QRect OrgCancelRect(62, 229, 50, 14);
constexpr QRect OrgHelpRect(136, 229, 50, 14);

// OK (the default button), Cancel and Help, each doing what its name says.
void MakeButtons(CSmartDialog &dialog, const QRect &ok, const QRect &cancel, const QRect &help)
{
    QPushButton *ok_button = MakeDialogButton(dialog, OkText, OkId, ok);
    ok_button->setDefault(true);
    // OnOK is virtual, so the click reaches the dialog's own override, which records the choice
    // before closing.
    ConnectCommand(ok_button, &QPushButton::clicked, &dialog, [&dialog] { dialog.OnOK(); });
    QPushButton *cancel_button = MakeDialogButton(dialog, CancelText, CancelId, cancel);
    ConnectCommand(cancel_button, &QPushButton::clicked, &dialog, [&dialog] { dialog.OnCancel(); });
    // Both dialogs get their Help button here under FindDialog's id. OrgDialog lays out its own
    // HelpId, so the two constants must stay equal (both 9).
    MakeHelpButton(dialog, FindDialog::HelpId, help);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// FindDialog

FindDialog::FindDialog(const char *template_name, QWidget *parent, Units *engine)
    : CSmartDialog(template_name, parent, 0.5F, 0.5F, SavePosition | SaveSize)
    , _engine(engine)
    , _list(nullptr)
    , _edit(nullptr)
    , _chosen(nullptr)
{
    XC_TRACE(TraceConstructor);
    setWindowTitle(QStringLiteral("Find Unit Dialog"));
    const QFont &units = font();
    resize(MapDialogRect(units, FindRect).size());
    QLabel *prompt = MakeDialogLabel(*this, "Enter search string:", FindPromptRect, PromptId);
    // The dialog is the parent and deletes the edit; _edit and _list only point at children.
    _edit = new QLineEdit(this);
    SetControlId(_edit, EditId);
    _edit->setGeometry(MapDialogRect(units, FindEditRect));
    prompt->setBuddy(_edit);
    QPushButton *search = MakeDialogButton(*this, "Search", SearchId, FindSearchRect);
    ConnectCommand(search, &QPushButton::clicked, this, [this] { OnSearch(); });
    QLabel *results = MakeDialogLabel(*this, "Search results", FindResultsRect, ResultsId);
    _list = new QListWidget(this);
    SetControlId(_list, ListId);
    _list->setGeometry(MapDialogRect(units, FindListRect));
    results->setBuddy(_list);
    // This fires for changes made by code too: OnSearch relies on it to copy the first result into
    // the edit.
    connect(_list, &QListWidget::currentRowChanged, this, [this] { OnSelectionChanged(); });
    // The first click of the two has already made the line current and copied its name, so OnOK
    // finds edit and row in agreement.
    connect(_list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    MakeButtons(*this, FindOkRect, FindCancelRect, FindHelpRect);
    setTabOrder(_edit, search);
    setTabOrder(search, _list);
}

FindDialog::~FindDialog() = default;

bool FindDialog::OnInitDialog()
{
    XC_TRACE(TraceLevel);
    const bool result = CSmartDialog::OnInitDialog();
    AddLayout({{ListId, StayTopLeft, GrowBoth},
               {PromptId, StayBottomLeft, 0},
               {EditId, StayBottomLeft, GrowWidth},
               {OkId, StayBottomLeft, 0},
               {SearchId, StayBottomLeft, 0},
               {CancelId, StayBottomLeft, 0},
               {HelpId, StayBottomRight, 0}},
              0);
    _edit->setFocus();
    return result;
}

QString FindDialog::SearchText(const QString &text)
{
    // The cut falls at the first line break or at MaxSearch, whichever comes first: "1st Corps\nx"
    // stops at 9 and gives "1st Corps", while 100 characters without a break give the first 79.
    qsizetype end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')) {
            end = i;
            break;
        }
    }
    return text.left(std::min<qsizetype>(end, MaxSearch));
}

void FindDialog::OnSearch()
{
    XC_TRACE(TraceLevel);
    // Cleared first so that the selection change of the emptied list copies nothing.
    _results.clear();
    _list->clear();
    const QString text = SearchText(_edit->text());
    if (text.isEmpty() || _engine == nullptr) return;
    List<Item *> found;
    // The temporary byte array lives until the end of this statement, so the pointer is good for
    // the call only.
    _engine->_ob.CollectByName(text.toLatin1().constData(), found);
    for (ListIterator<Item *> it(found); const auto *node = it.Next();) {
        // A null entry is left out of both the vector and the list, which keeps row n of the list
        // at _results[n]; Choose depends on that.
        if (node->_value == nullptr) continue;
        _results.push_back(node->_value);
        _list->addItem(QString::fromLatin1(node->_value->_name.Text()));
    }
    // With no match no row becomes current, and the edit keeps what the player typed.
    if (_list->count() > 0) _list->setCurrentRow(0);
}

void FindDialog::OnSelectionChanged()
{
    const QListWidgetItem *line = _list->currentItem();
    if (line != nullptr) _edit->setText(line->text());
}

void FindDialog::Choose()
{
    _chosen = nullptr;
    const QString text = SearchText(_edit->text());
    const int row = _list->currentRow();
    // With two results of the same name at rows 0 and 1 and row 1 selected, this yields
    // _results[1]; a fresh search by name could only yield the first.
    if (row >= 0 && static_cast<std::size_t>(row) < _results.size() &&
        _list->item(row)->text() == text) {
        _chosen = _results[static_cast<std::size_t>(row)];
        return;
    }
    if (text.isEmpty() || _engine == nullptr) return;
    List<Item *> found;
    // Reached when the edit was changed after the last search or Search was never pressed, so a
    // typed name can be confirmed with OK directly.
    _engine->_ob.CollectByName(text.toLatin1().constData(), found);
    if (found.Count() > 0) _chosen = found.Head()->_value;
}

void FindDialog::OnOK()
{
    Choose();
    CSmartDialog::OnOK();
}

void FindDialog::OnCancel()
{
    // Cancel records a choice as well, so a non-null Chosen() does not tell that OK was pressed.
    Choose();
    CSmartDialog::OnCancel();
}

// ---------------------------------------------------------------------------------------------
// OrgDialog

OrgDialog::OrgDialog(const char *template_name, QWidget *parent, Units *engine,
                     std::unique_ptr<Callbackk> on_selected)
    : CSmartDialog(template_name, parent, 0.75F, 2.0F / 3.0F, SavePosition | SaveSize)
    , _engine(engine)
    , _tree(nullptr)
    , _chosen(nullptr)
    , _on_selected(std::move(on_selected))
{
    XC_TRACE(TraceConstructor);
    setWindowTitle(QStringLiteral("Organization Dialog"));
    const QFont &units = font();
    resize(MapDialogRect(units, OrgRect).size());
    _tree = new OrgTree(QStringLiteral("Organizations"), TopItems(), this);
    SetControlId(_tree, TreeId);
    _tree->setGeometry(MapDialogRect(units, OrgTreeRect));
    _tree->SetSideNodes(true);
    // The selection, not the current line: a click makes its line current before it selects it.
    connect(_tree, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    // Double click on a line chooses it, as OK would.
    connect(_tree, &QTreeWidget::itemActivated, this, [this] {
        // A line that stands for no organisation gives null, and activating it leaves the dialog
        // open.
        if (_tree->GetSelectedOrg() != nullptr) OnOK();
    });
    MakeButtons(*this, OrgOkRect, OrgCancelRect, OrgHelpRect);
}

OrgDialog::~OrgDialog() = default;

bool OrgDialog::OnInitDialog()
{
    XC_TRACE(TraceLevel);
    const bool result = CSmartDialog::OnInitDialog();
    // Missing pictures are only logged; the dialog still opens.
    if (!_tree->SetImageList("Sides", 18, WhiteColour))
        XC_LOG(LogToErrorLog, false, LogError, 0, "in %s(), no pictures for the tree",
               "OrgDialog::OnInitDialog");
    AddLayout({{TreeId, StayTopLeft, GrowBoth},
               {OkId, StayBottomLeft, 0},
               {CancelId, StayBottomLeft, 0},
               {HelpId, StayBottomRight, 0}},
              0);
    return result;
}

void OrgDialog::OnShowWindow(bool show)
{
    CSmartDialog::OnShowWindow(show);
    // Hiding returns before the reset, so Chosen() can still be read after the dialog has closed.
    if (!show) return;
    _chosen = nullptr;
    // The window makes the dialog before any battle is read, and each battle read replaces the
    // order of battle: the tree takes the one the engine holds now.
    _tree->SetItems(TopItems());
    // Without an engine neither side is hidden.
    for (int side = 0; side < 2; ++side)
        _tree->SetHideSide(side, _engine != nullptr && _engine->HasFogOfWar(side));
    {
        // Filling is no choice of the player's: the layer hears only of the player's selections.
        const QSignalBlocker quiet(_tree);
        // While signals are blocked OnSelectionChanged does not run, so _chosen stays null from
        // the reset above. The block ends with this scope, before the focus is set.
        _tree->Fill();
        // The root is current, so that taking the focus selects nothing on its own.
        _tree->setCurrentItem(_tree->topLevelItem(0));
    }
    _tree->setFocus();
}

List<Item *> OrgDialog::TopItems() const
{
    List<Item *> top;
    // The list holds bare pointers to items the engine owns; they go stale when the order of
    // battle is replaced. A null engine gives an empty list.
    if (_engine != nullptr)
        for (const auto &item : _engine->_ob._items)
            top.Append(item.get());
    return top;
}

void OrgDialog::OnSelectionChanged()
{
    // Stored before the callback runs: it is called without arguments, so a listener has to ask
    // Chosen() for the new selection.
    _chosen = _tree->GetSelectedOrg();
    if (_on_selected != nullptr) (*_on_selected)();
}

void OrgDialog::OnOK()
{
    // Read from the tree again, since a selection made while its signals were blocked never
    // reached OnSelectionChanged.
    _chosen = _tree->GetSelectedOrg();
    CSmartDialog::OnOK();
}

void OrgDialog::OnCancel()
{
    _chosen = _tree->GetSelectedOrg();
    CSmartDialog::OnCancel();
}
