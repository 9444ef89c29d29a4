// The reinforcements dialogs, and the list-dialog template that the status and unit dialogs share.

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/InputGuard.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "src/Base/Date.h"
#include "src/Base/Side.h"
#include "src/Scenario/Move.h"
#include "src/Units/Units.h"
#include "zrk/DialogParts.h"
#include "zrk/ReinfM.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <sstream>

namespace {

// Both bounds are inclusive: 33 is still "Low", 34 to 66 take the middle word and 67 begins
// "High".
constexpr int LowUpTo = 33;
constexpr int MiddleUpTo = 66;
constexpr int MaxAlternatives = 3;

// The gap between the template's buttons, in dialog units.
constexpr int ListButtonGap = 10;

// Layout: the list keeps its top-left corner and grows both ways; the buttons follow the bottom.
const std::vector<LayoutAnchor> ListLayout = {{DialogListId, StayTopLeft, GrowBoth},
                                              {DialogOkId, FollowBottom, 0},
                                              {DialogCancelId, FollowBottom, 0},
                                              {DialogHelpId, FollowBottom, 0}};

// A list line's date part: "* " before a passed date, then the date.
void WriteDate(std::ostringstream &out, const Date &date, const Date &now)
{
    if (DateBefore(date, now)) out << "* ";
    out << date.Text().Text();
}

} // namespace

QRect StandardListRect(QSize units)
{
    return {DialogMargin, DialogMargin, units.width() - 2 * DialogMargin,
            units.height() - 3 * DialogMargin - DialogButtonHeight};
}

int CounterSide(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->_side;
}

// A vague chance is told as a word instead of a number, and the caller may choose the word for the
// middle band. With 70, the result is "70%" or, when vague, "High"; sums above 100 also come out
// as "High".
String ChanceText(int percent, bool vague, const char *middle)
{
    if (!vague) return String(std::to_string(percent) + "%");
    if (percent <= LowUpTo) return "Low";
    if (percent <= MiddleUpTo) return middle;
    return "High";
}

bool ChancesVague(const Units &engine)
{
    return engine.HasFogOfWar(OtherSide(engine.CurrentSide()));
}

// Builds one line from left to right: date, chance, main hex, alternative hexes with their
// percentages, then the side and name of the first unit. Further units show only as ", ...", and
// an entry without units ends after its hexes.
String ScheduleLine(const Scheduled &entry, const Date &now, bool vague)
{
    std::ostringstream out;
    WriteDate(out, entry._date, now);
    out << " (" << ChanceText(entry._chance + entry._bonus, vague).Text() << ")";
    out << AtHexText(entry._hex).Text();
    int written = 0;
    for (const auto *node = entry._hexes.Head(); node != nullptr; node = node->_next) {
        // The test comes before the writing, so the dots appear only when a fourth hex exists:
        // three alternatives are written in full, five give three and then "...".
        if (written == MaxAlternatives) {
            out << "...";
            break;
        }
        out << AtHexText(node->_value._hex).Text() << '/' << node->_value._percent << '%';
        ++written;
    }
    const auto *first = entry._units.Head();
    if (first != nullptr) {
        out << ' ' << SideName(CounterSide(first->_value)) << ' ' << first->_value.Name().Text();
        if (first->_next != nullptr) out << ", ...";
    }
    return String(out);
}

String ArrivedLine(const Reinforce &group)
{
    std::ostringstream out;
    const auto *first = group._units.Head();
    if (first != nullptr) {
        out << SideName(CounterSide(first->_value)) << ' ' << first->_value.Name().Text();
        if (first->_next != nullptr) out << ", ...";
    }
    out << AtHexText(group._hex).Text();
    return String(out);
}

int ReleaseSide(const Release &release)
{
    return release._item == nullptr ? -1 : release._item->_side;
}

String ReleaseLine(const Release &release, const Date &now, bool vague)
{
    std::ostringstream out;
    WriteDate(out, release._date, now);
    out << " (" << ChanceText(release._chance, vague).Text() << ") "
        << SideName(ReleaseSide(release)) << ' '
        << (release._item == nullptr ? "None" : release._item->_name.Text());
    return String(out);
}

// Climbs from the counter's item through its parents, so the line reads from the unit outwards to
// the top of its organization. The counter's own name opens the line, and without an item it
// stands alone.
String UnitLine(const Counter &counter)
{
    std::string line = counter.Name().Str();
    if (counter._item != nullptr)
        for (const Item *up = counter._item->_parent; up != nullptr; up = up->_parent)
            line += ", " + up->_name.Str();
    return String(line);
}

const Scheduled *ShownScheduled(const Units &engine, int line)
{
    if (line < 0) return nullptr;
    for (const auto *node = engine._scheduled.Head(); node != nullptr; node = node->_next) {
        if (engine.HasFogOfWar(node->_value.Side())) continue;
        if (line-- == 0) return &node->_value;
    }
    return nullptr;
}

// The counterpart for ReleaseDialog::Fill: both leave out a release by the fog over ReleaseSide,
// and a change to one filter must be made in the other.
const Release *ShownRelease(const Units &engine, int line)
{
    if (line < 0) return nullptr;
    for (const auto *node = engine._releases.Head(); node != nullptr; node = node->_next) {
        if (engine.HasFogOfWar(ReleaseSide(node->_value))) continue;
        if (line-- == 0) return &node->_value;
    }
    return nullptr;
}

// ---- the template

void AddDialogButton(CSmartDialog &dialog, const DialogButton &button, QRect units)
{
    QPushButton *control =
        MakeDialogButton(dialog, QString::fromLatin1(button._text), button._id, units);
    switch (button._id) {
    case DialogOkId:
        control->setDefault(true);
        ConnectCommand(control, &QPushButton::clicked, &dialog, [&dialog] { dialog.accept(); });
        break;
    case DialogCancelId:
        ConnectCommand(control, &QPushButton::clicked, &dialog, [&dialog] { dialog.reject(); });
        break;
    case DialogHelpId:
        ConnectCommand(control, &QPushButton::clicked, &dialog, [] { PdfHelp(HelpDocument); });
        break;
    default:
        break;
    }
}

void BuildListTemplate(CSmartDialog &dialog, QSize units, QListWidget *list, QRect list_units,
                       std::initializer_list<DialogButton> buttons)
{
    // Positions are given in dialog units and scaled by the dialog's font, so the font has to be
    // in place before this call.
    const QFont &font = dialog.font();
    if (list->parentWidget() != &dialog) list->setParent(&dialog);
    if (ControlId(list) == 0) SetControlId(list, DialogListId);
    list->setGeometry(MapDialogRect(font, list_units));
    list->setFocus();
    const int count = static_cast<int>(buttons.size());
    const int row = count * DialogButtonWidth + (count - 1) * ListButtonGap;
    int x = (units.width() - row) / 2;
    const int y = units.height() - DialogMargin - DialogButtonHeight;
    for (const DialogButton &button : buttons) {
        AddDialogButton(dialog, button, {x, y, DialogButtonWidth, DialogButtonHeight});
        x += DialogButtonWidth + ListButtonGap;
    }
    dialog.resize(MapDialogRect(font, {0, 0, units.width(), units.height()}).size());
    dialog.setFocusProxy(list);
}

// Asks for the selected item and not the current row, since a list can have a current row with
// nothing selected. A null list or no selection gives -1.
int SelectedLine(const QListWidget *list)
{
    if (list == nullptr) return -1;
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty()) return -1;
    return list->row(selected.front());
}

void ClearCurrentLine(QListWidget *list)
{
    list->setCurrentIndex(QModelIndex());
}

void AddLine(QListWidget *list, const String &text)
{
    list->addItem(QString::fromLatin1(text.Text(), text.Length()));
}

// ---- the unit list

CounterList::CounterList(QWidget *parent)
    : IconList(parent)
{}

const Counter *CounterList::GetUnit(int line) const
{
    if (line < 0) return nullptr;
    const auto *node = _counters.Get(line + 1);
    return node == nullptr ? nullptr : &node->_value;
}

UnitListDialog::UnitListDialog(const Units &engine, const ::List<Counter> &units, QWidget *parent)
    : CSmartDialog(TemplateName, parent, PlaceCentre, PlaceCentre, SavePosition | SaveSize)
    , _list(new CounterList(this))
{
    Build(engine, units);
}

void UnitListDialog::Build(const Units &engine, const ::List<Counter> &units)
{
    setWindowTitle(QString::fromLatin1(Caption));
    constexpr QSize TemplateUnits(337, 119);
    BuildListTemplate(*this, TemplateUnits, _list, StandardListRect(TemplateUnits),
                      {{DialogOkId, "OK"}});
    // The list's counters are the lines' counters: the hidden ones leave both.
    ::List<Counter> shown;
    for (const auto *node = units.Head(); node != nullptr; node = node->_next) {
        if (engine.HasFogOfWar(CounterSide(node->_value))) continue;
        shown.Append(node->_value);
        AddLine(_list, UnitLine(node->_value));
    }
    ClearCurrentLine(_list);
    _list->SetCounters(shown);
}

bool UnitListDialog::OnInitDialog()
{
    (void)CSmartDialog::OnInitDialog();
    AddLayout(ListLayout, 0);
    _list->setFocus();
    return true;
}

// ---- the schedule

ScheduleDialog::ScheduleDialog(Units *engine, QWidget *parent, Callbackk *selected)
    : CSmartDialog(TemplateName, parent, PlaceCentre, PlaceCentre, SavePosition | SaveSize)
    , _engine(engine)
    , _list(new QListWidget(this))
    , _selected(selected)
{
    setWindowTitle(QString::fromLatin1(Caption));
    constexpr QSize TemplateUnits(400, 111);
    BuildListTemplate(*this, TemplateUnits, _list, StandardListRect(TemplateUnits),
                      {{DialogOkId, "OK"}, {DialogHelpId, "Help"}});
    connect(_list, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChange(); });
    connect(_list, &QListWidget::itemDoubleClicked, this, [this] { ShowList(); });
}

bool ScheduleDialog::OnInitDialog()
{
    (void)CSmartDialog::OnInitDialog();
    AddLayout(ListLayout, 0);
    return true;
}

void ScheduleDialog::OnShowWindow(bool show)
{
    if (show) Fill();
    CSmartDialog::OnShowWindow(show);
    _list->setFocus();
}

void ScheduleDialog::Fill()
{
    XC_TRACE(TraceLevel);
    // Clearing and filling could otherwise raise selection signals and run the owner's callback
    // for a choice the user did not make.
    const QSignalBlocker quiet(_list);
    _list->clear();
    _hexes.clear();
    _selected_hex = HexCoord();
    if (_engine == nullptr) return;
    const bool vague = ChancesVague(*_engine);
    for (const auto *node = _engine->_scheduled.Head(); node != nullptr; node = node->_next) {
        if (_engine->HasFogOfWar(node->_value.Side())) continue;
        AddLine(_list, ScheduleLine(node->_value, _engine->GetDate(), vague));
        // _hexes[i] belongs to line i, so a hex is added just where a line is added.
        _hexes.push_back(node->_value._hex);
    }
    ClearCurrentLine(_list);
}

// Losing the selection gives line -1 and keeps the last hex. The hex is stored before the callback
// runs, so that the callback can read it.
void ScheduleDialog::OnSelectionChange()
{
    const int line = SelectedLine(_list);
    if (line < 0 || line >= static_cast<int>(_hexes.size())) return;
    _selected_hex = _hexes[static_cast<size_t>(line)];
    if (_selected != nullptr) (*_selected)();
}

void ScheduleDialog::ShowList()
{
    if (_engine == nullptr) return;
    const Scheduled *entry = ShownScheduled(*_engine, SelectedLine(_list));
    if (entry == nullptr) return;
    // Held until the function returns, the pause covers the whole run of the modal dialog.
    const EdgeScrollPause pause;
    UnitListDialog units(*_engine, entry->_units, this);
    (void)units.DoModal();
}

// ---- the arrivals

ArrivedDialog::ArrivedDialog(Units *engine, QWidget *parent, Callbackk *place)
    : CSmartDialog(TemplateName, parent, PlaceCentre, PlaceCentre, SavePosition | SaveSize)
    , _engine(engine)
    , _list(new QListWidget(this))
    , _selected_line(-1)
    , _place(place)
    , _run(0)
{
    setWindowTitle(QString::fromLatin1(Caption));
    constexpr QSize TemplateUnits(300, 90);
    BuildListTemplate(*this, TemplateUnits, _list, StandardListRect(TemplateUnits),
                      {{DialogOkId, "OK"}, {DialogCancelId, "Cancel"}, {DialogHelpId, "Help"}});
    connect(_list, &QListWidget::itemSelectionChanged, this,
            [this] { _selected_line = ::SelectedLine(_list); });
    connect(_list, &QListWidget::itemDoubleClicked, this, [this] { OnDoubleClick(); });
}

bool ArrivedDialog::OnInitDialog()
{
    (void)CSmartDialog::OnInitDialog();
    AddLayout(ListLayout, 0);
    return true;
}

void ArrivedDialog::OnShowWindow(bool show)
{
    if (show) {
        // A new number for each showing makes void a close that PostClose queued in an earlier
        // one.
        ++_run;
        Fill();
    }
    CSmartDialog::OnShowWindow(show);
    _list->setFocus();
}

// accept and reject both end here. Storing the line keeps SelectedEntry usable for the caller once
// the dialog has closed, and the new number cancels a close still queued.
void ArrivedDialog::done(int result)
{
    _selected_line = ::SelectedLine(_list);
    ++_run;
    CSmartDialog::done(result);
}

void ArrivedDialog::Fill()
{
    XC_TRACE(TraceLevel);
    {
        // Without the blocker, clearing the list could run the selection handler and overwrite
        // _selected_line, which is needed below to restore the choice.
        const QSignalBlocker quiet(_list);
        _list->clear();
        _entries.clear();
        if (_engine != nullptr) {
            // Entries count from 1, as PlaceArrival expects, with 0 left to mean no entry.
            int entry = 1;
            const ::List<Reinforce> &arrived = _engine->Reinforcements(-1);
            for (const auto *node = arrived.Head(); node != nullptr; node = node->_next) {
                AddLine(_list, ArrivedLine(node->_value));
                _entries.push_back(entry++);
            }
        }
    }
    // The selection stays on its line while the line exists.
    if (_selected_line >= _list->count()) _selected_line = _list->count() - 1;
    const QSignalBlocker quiet(_list);
    if (_selected_line >= 0)
        _list->setCurrentRow(_selected_line);
    else
        ClearCurrentLine(_list);
}

int ArrivedDialog::SelectedEntry() const
{
    if (_selected_line < 0 || _selected_line >= static_cast<int>(_entries.size())) return 0;
    return _entries[static_cast<size_t>(_selected_line)];
}

void ArrivedDialog::OnDoubleClick()
{
    _selected_line = ::SelectedLine(_list);
    if (_place != nullptr) (*_place)();
    // The callback may have closed the dialog or changed the arrivals; a dialog still open is
    // filled again from the engine.
    if (isVisible()) Fill();
}

// Closes from the event loop, after the running handler has returned. If run 3 queued the close
// and the dialog was closed and shown again, done made it 4 and the showing 5, so the timer finds
// another number and does nothing; the QPointer covers a dialog already deleted.
void ArrivedDialog::PostClose()
{
    QTimer::singleShot(0, this, [dialog = QPointer<ArrivedDialog>(this), run = _run] {
        if (dialog == nullptr || dialog->_run != run || !dialog->isVisible()) return;
        dialog->accept();
    });
}

// ---- the releases

ReleaseDialog::ReleaseDialog(Units *engine, QWidget *parent, Callbackk *selected)
    : CSmartDialog(TemplateName, parent, PlaceLower, PlaceLower, SavePosition | SaveSize)
    , _engine(engine)
    , _list(new QListWidget(this))
    , _item(nullptr)
    , _selected(selected)
{
    setWindowTitle(QString::fromLatin1(Caption));
    constexpr QSize TemplateUnits(300, 87);
    BuildListTemplate(*this, TemplateUnits, _list, StandardListRect(TemplateUnits),
                      {{DialogOkId, "OK"}, {DialogCancelId, "Cancel"}, {DialogHelpId, "Help"}});
    connect(_list, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChange(); });
}

bool ReleaseDialog::OnInitDialog()
{
    (void)CSmartDialog::OnInitDialog();
    AddLayout(ListLayout, 0);
    return true;
}

void ReleaseDialog::OnShowWindow(bool show)
{
    if (show) Fill();
    CSmartDialog::OnShowWindow(show);
    _list->setFocus();
}

void ReleaseDialog::Fill()
{
    XC_TRACE(TraceLevel);
    const QSignalBlocker quiet(_list);
    _list->clear();
    _item = nullptr;
    if (_engine == nullptr) return;
    const bool vague = ChancesVague(*_engine);
    for (const auto *node = _engine->_releases.Head(); node != nullptr; node = node->_next) {
        if (_engine->HasFogOfWar(ReleaseSide(node->_value))) continue;
        AddLine(_list, ReleaseLine(node->_value, _engine->GetDate(), vague));
    }
    ClearCurrentLine(_list);
}

// The line is looked up in the engine again rather than in a stored copy, and _item is set before
// the callback so that the callback can read it. A lost selection leaves _item as it was.
void ReleaseDialog::OnSelectionChange()
{
    if (_engine == nullptr) return;
    const Release *release = ShownRelease(*_engine, SelectedLine(_list));
    if (release == nullptr) return;
    _item = release->_item;
    if (_selected != nullptr) (*_selected)();
}

// ---- placing an arrival

ArrivalPlaced PlaceArrival(Move &engine, int entry)
{
    XC_TRACE(TraceLevel);
    ArrivalPlaced placed;
    ::List<Reinforce> &arrived = engine.Reinforcements(-1);
    // Entry numbers come from SelectedEntry, where 0 stands for no selection; then, as for a
    // number without a node, the default result goes back and nothing is placed.
    auto *node = entry > 0 ? arrived.Get(entry) : nullptr;
    if (node == nullptr) return placed;
    placed._refusal = engine.PlaceReinforcementCommand(node->_value, placed._changed);
    // A refusal leaves the group in the arrivals, where it can be tried again.
    if (!placed._refusal.IsEmpty()) return placed;
    // The hex is read before Remove takes the node out of the list. Later entries then move up by
    // one, entry 3 becoming 2, so a list that shows them must be filled again.
    placed._hex = node->_value._hex;
    arrived.Remove(node);
    return placed;
}
