// The dialogs of the unit and fire commands: the unit selection, the target choice and the
// artillery list.

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/InputGuard.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "common/vulm/lib/Scroller.h"
#include "src/Ai/Control.h"
#include "src/Base/Side.h"
#include "zrk/DialogParts.h"
#include "zrk/ReinfM.h"
#include "zrk/UnitsM.h"

#include <QCursor>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

// The lowest byte is red, the next green and the third blue, so 0x00C0A080 becomes QColor(128,
// 160, 192). Bits above the third byte are dropped.
QColor ToColour(Colour colour)
{
    return {static_cast<int>(colour & 0xFFU), static_cast<int>((colour >> 8U) & 0xFFU),
            static_cast<int>((colour >> 16U) & 0xFFU)};
}

// The units of a hex are hidden from the player when their side is played with fog of war and no
// enemy of that side touches the hex.
bool HiddenUnit(const Control &engine, HexCoord hex, const Counter &counter)
{
    // The side is that of the counter itself, so the answer does not depend on whose turn it is.
    const int side = CounterSide(counter);
    return engine.HasFogOfWar(side) && !engine.InEnemyZoc(hex._x, hex._y, side);
}

// Adds exactly one line per call, which the callers rely on to match rows with units. The text is
// read as Latin-1, one character per byte.
void AddText(QListWidget *list, const String &text)
{
    list->addItem(QString::fromLatin1(text.Text(), text.Length()));
}
} // namespace

// Starts from the present palettes and replaces only the roles set here, so the other roles keep
// their colours. A null list is allowed and leaves just the dialog coloured.
void SetDialogColours(QDialog &dialog, QListWidget *list)
{
    QPalette face = dialog.palette();
    face.setColor(QPalette::Window, ToColour(DialogFaceColour));
    face.setColor(QPalette::Button, ToColour(DialogFaceColour));
    face.setColor(QPalette::WindowText, Qt::black);
    face.setColor(QPalette::ButtonText, Qt::black);
    dialog.setPalette(face);
    dialog.setAutoFillBackground(true);
    if (list == nullptr) return;
    QPalette lines = list->palette();
    lines.setColor(QPalette::Base, ToColour(DialogListColour));
    lines.setColor(QPalette::Text, Qt::black);
    list->setPalette(lines);
}

// A counter of strength 8 with weapon code T reads "[8T] Name, Formation". The hidden test comes
// first, so a leader in a hidden stack also shows as "Unknown" and his name is not given away.
String SelectionLine(const Control &engine, HexCoord hex, const Counter &counter)
{
    if (HiddenUnit(engine, hex, counter)) return String("Unknown");
    // A leader's line is his name alone.
    if (counter.IsLeader()) return counter.Name();
    std::ostringstream line;
    // This is reached under fog of war when an enemy touches the hex: the name may then be read,
    // but strength and weapon stay withheld.
    if (engine.HasFogOfWar(CounterSide(counter))) {
        line << "[???] ";
    } else {
        line << '[' << counter._strength;
        // A counter without an item gets a blank, which adds no letter. A zero code is skipped as
        // well, since it would put a null character into the line.
        const char letter = counter._item == nullptr ? ' ' : counter._item->WeaponCode();
        if (letter != ' ' && letter != '\0') line << letter;
        line << "] ";
    }
    line << counter.Name().Text();
    const Item *formation = counter.Formation();
    // When the formation is the counter's own item, its name is not added.
    if (formation != nullptr && formation != counter._item) line << ", " << formation->_name.Text();
    return String(line.str());
}

// Centres the window on the cursor, then pushes it back inside the limits. With the cursor at x
// 780, a width of 240 and a parent from 0 to 799, x is first 660; 660 + 240 passes 800, so it
// becomes 560. The right and bottom limits are applied last and win, so a window wider than the
// parent gets a negative x when the parent begins at 0.
QPoint PlaceAtCursor(QPoint cursor, QSize size, QRect parent)
{
    int x = std::max(cursor.x() - size.width() / 2, 0);
    int y = std::max(cursor.y() - size.height() / 2, 0);
    // QRect::right() is the last column inside the rectangle, hence the + 1 to get the edge
    // itself.
    if (x + size.width() > parent.right() + 1) x = parent.right() + 1 - size.width();
    if (y + size.height() > parent.bottom() + 1) y = parent.bottom() + 1 - size.height();
    return {x, y};
}

// ---- the Selection Dialog

SelectionDialog::SelectionDialog(QWidget *parent, Control *engine)
    : CSmartDialog(TemplateName, parent, PlaceCentre, PlaceCentre, SaveSize)
    , _engine(engine)
    , _list(new UnitList(engine, this))
{
    setWindowTitle(QString::fromLatin1(Caption));
    // In this mode a click toggles one line and leaves the others alone, so several units can be
    // picked without a modifier key.
    _list->setSelectionMode(QAbstractItemView::MultiSelection);
    // The same size goes to the template and to the list's rectangle, so both have to change
    // together.
    constexpr QSize TemplateUnits(240, 140);
    BuildListTemplate(*this, TemplateUnits, _list, StandardListRect(TemplateUnits),
                      {{DialogOkId, "OK"}, {DialogCancelId, "Cancel"}, {DialogHelpId, "Help"}});
    connect(_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

// Must run before the dialog is shown, because OnInitDialog reads the hex and the positions stored
// here. Positions count from 0. A null pointer or a count of 0 or less stores none, and whatever
// exceeds MaxSelection is cut off.
void SelectionDialog::SetSelection(const int *positions, int count, HexCoord hex)
{
    _hex = hex;
    _selection.clear();
    for (int i = 0; positions != nullptr && i < std::min(count, MaxSelection); ++i)
        _selection.push_back(positions[i]);
}

// With a null destination it only returns the count. Otherwise the caller provides the room: up to
// MaxSelection positions are written without knowing the size of the buffer.
int SelectionDialog::GetSelection(int *destination) const
{
    const int count = std::min(static_cast<int>(_selection.size()), MaxSelection);
    for (int i = 0; destination != nullptr && i < count; ++i)
        destination[i] = _selection[static_cast<std::size_t>(i)];
    return count;
}

// Writes one line for each counter of the stack, leaders included, in stack order. A row number is
// therefore the counter's position from 0, and the selection needs no translation on its way in or
// out. A hex off the map leaves the list empty.
bool SelectionDialog::OnInitDialog()
{
    (void)CSmartDialog::OnInitDialog();
    _list->SetHex(_hex);
    _list->clear();
    if (_engine != nullptr && _engine->IsOnMap(_hex._x, _hex._y))
        for (const auto *node = _engine->_units[_hex._x][_hex._y].Head(); node != nullptr;
             node = node->_next)
            AddText(_list, SelectionLine(*_engine, _hex, node->_value));
    // Positions handed in that the hex does not have are left out.
    for (const int position : _selection)
        if (position >= 0 && position < _list->count()) _list->item(position)->setSelected(true);
    AddLayout({{DialogListId, StayTopLeft, GrowBoth},
               {DialogOkId, FollowBottom, 0},
               {DialogCancelId, FollowBottom, 0},
               {DialogHelpId, FollowBottom, 0}},
              0);
    SetDialogColours(*this, _list);
    // The first arrow key moves from the first line without selecting it; Space picks.
    if (_list->count() > 0)
        _list->selectionModel()->setCurrentIndex(_list->model()->index(0, 0),
                                                 QItemSelectionModel::NoUpdate);
    // The size has to be restored before the move below, which centres the dialog by its size. The
    // position itself follows the cursor.
    RestorePlacement();
    const QWidget *owner = parentWidget();
    // Without an owner the bounds are 32768 pixels each way, so in practice only the lower limit
    // of 0 takes effect.
    const QRect bounds = owner != nullptr ? owner->geometry() : QRect(0, 0, 1 << 15, 1 << 15);
    move(PlaceAtCursor(QCursor::pos(), size(), bounds));
    _list->setFocus();
    return true;
}

// Replaces the stored positions with the selected rows in ascending order, whatever order they
// were clicked in. Rows from MaxSelection on are not looked at.
void SelectionDialog::TakeSelection()
{
    _selection.clear();
    for (int line = 0; line < _list->count() && line < MaxSelection; ++line)
        if (_list->item(line)->isSelected()) _selection.push_back(line);
}

// Both accept and reject end here, so the rows are read before the base class closes the dialog.
// After a Cancel the positions are stored too, so the caller has to test the result before using
// them.
void SelectionDialog::done(int result)
{
    TakeSelection();
    CSmartDialog::done(result);
}

// ---- the Target Dialog

TargetList::TargetList(Control *engine, const int *units, int count, HexCoord from, HexCoord to,
                       QWidget *parent)
    : IconList(parent)
    , _engine(engine)
    , _units(units, units + std::clamp(count, 0, MaxSelection))
    , _from(from)
    , _to(to)
{}

void TargetList::Fill()
{
    clear();
    if (_engine == nullptr || !_engine->IsOnMap(_to._x, _to._y)) return;
    for (const auto *node = _engine->_units[_to._x][_to._y].Head(); node != nullptr;
         node = node->_next) {
        const Counter &counter = node->_value;
        if (counter.IsLeader()) continue;
        // A hidden unit keeps its line and loses only its name; leaving it out would shift the
        // numbers of the units after it.
        AddText(this, HiddenUnit(*_engine, _to, counter) ? String("Unknown") : counter.Name());
    }
    // With the first line current, OK works without a further choice.
    if (count() > 0) setCurrentRow(0);
}

const Counter *TargetList::GetUnit(int line) const
{
    if (_engine == nullptr || line < 0 || !_engine->IsOnMap(_to._x, _to._y)) return nullptr;
    return _engine->NthNonLeader(_to._x, _to._y, line + 1);
}

// An uncrewed unit is grey in any case. The ammunition flags count only when the unit's side is
// played without fog of war, since the grey would otherwise give away its supply. A line without a
// counter is not grey.
bool TargetList::IsGreyed(int line) const
{
    const Counter *counter = GetUnit(line);
    if (counter == nullptr) return false;
    if (counter->Has(CounterUncrewed)) return true;
    return counter->Has(CounterLowAmmo | CounterOutOfAmmo) &&
           !_engine->HasFogOfWar(CounterSide(*counter));
}

// The target is a number from 1 among the non-leaders of the hex, not a row or a stack position.
// It starts as 1, and done replaces it when the dialog closes.
TargetDialog::TargetDialog(Control *engine, const int *units, int count, HexCoord from, HexCoord to,
                           QWidget *parent)
    : QDialog(parent)
    , _list(new TargetList(engine, units, count, from, to, this))
    , _target(1)
{
    setObjectName(QString::fromLatin1(TemplateName));
    setWindowTitle(QString::fromLatin1(Caption));
    SetControlId(_list, ListId);
    _list->setGeometry(10, 10, 260, 150);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, DialogOkId);
    ok->setGeometry(10, 170, 80, 24);
    ok->setDefault(true);
    ConnectCommand(ok, &QPushButton::clicked, this, [this] { accept(); });
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, DialogCancelId);
    cancel->setGeometry(100, 170, 80, 24);
    // Without this a focused Cancel button would become the default and take the Enter key from
    // OK; Help is set the same way.
    cancel->setAutoDefault(false);
    ConnectCommand(cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto *help = new QPushButton(QStringLiteral("Help"), this);
    SetControlId(help, DialogHelpId);
    help->setGeometry(190, 170, 80, 24);
    help->setAutoDefault(false);
    ConnectCommand(help, &QPushButton::clicked, this, [] { PdfHelp(HelpDocument); });
    resize(280, 204);
    _list->Fill();
    connect(_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    SetDialogColours(*this, _list);
    // The resize above has to come first, because rect().center() is half the dialog's size.
    if (parent != nullptr) move(parent->geometry().center() - rect().center());
    // Focus given to the dialog passes to the list, so the arrow keys choose a target at once.
    setFocusProxy(_list);
}

// Row 2 becomes target 3. A negative row is raised to 0 and so becomes target 1, which keeps the
// number at 1 or more.
void TargetDialog::done(int result)
{
    _target = std::max(::SelectedLine(_list), 0) + 1;
    QDialog::done(result);
}

// ---- the Artillery Dialog

ArtList::ArtList(Control *engine, QWidget *parent)
    : IconList(parent)
    , _engine(engine)
{}

// The line and its entry are added together, so row i of the list and _entries[i] are the same
// battery. The new entry counts as unable to fire until MarkTargets has run.
void ArtList::AddBattery(const Counter &counter, int unit, HexCoord hex)
{
    const String text(counter.Name().Str() + AtHexText(hex).Str());
    AddText(this, text);
    _entries.push_back({unit, hex, false});
}

void ArtList::Empty()
{
    clear();
    _entries.clear();
}

// Takes the line and its entry out together to keep the rows matched. A line outside the entries
// is ignored.
void ArtList::RemoveLine(int line)
{
    if (line < 0 || line >= static_cast<int>(_entries.size())) return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete takeItem(line);
    _entries.erase(_entries.begin() + line);
}

// A battery can fire when at least one enemy hex with a SpottedByEnemy value of 1 passes the fire
// check for it. The marks are a snapshot of the map and have to be made again after a shot.
void ArtList::MarkTargets()
{
    // The loop below only turns marks on, so a battery that has lost its last target would keep an
    // old mark without this.
    for (BatteryEntry &entry : _entries)
        entry._can_fire = false;
    if (_engine == nullptr) return;
    const int side = _engine->CurrentSide();
    const int enemy = OtherSide(side);
    for (int x = 0; x < _engine->Width(); ++x)
        for (int y = 0; y < _engine->Height(); ++y) {
            if (_engine->HexSide(x, y) != enemy || _engine->SpottedByEnemy(x, y) != 1) continue;
            for (BatteryEntry &entry : _entries) {
                // One target is enough, so a battery already marked is spared the checks for the
                // remaining hexes.
                if (entry._can_fire) continue;
                const int unit = entry._unit;
                entry._can_fire =
                    _engine->CheckFireCommand(entry._hex, {x, y}, &unit, 1, false, false);
            }
        }
    // FireAtHex reads (-1, -1) as no blocked hex. The reset keeps anything set during these trial
    // checks from being taken for the player's own shot.
    _engine->_blocked_at = HexCoord(-1, -1);
}

// The entry holds a hex and a stack position counted from 1, not a pointer, so the counter is
// looked up in the present stack. Null comes back for a bad line, a hex off the map or a position
// the stack no longer has.
const Counter *ArtList::GetUnit(int line) const
{
    if (_engine == nullptr || line < 0 || line >= static_cast<int>(_entries.size())) return nullptr;
    const BatteryEntry &entry = _entries[static_cast<std::size_t>(line)];
    if (!_engine->IsOnMap(entry._hex._x, entry._hex._y)) return nullptr;
    const auto *node = _engine->_units[entry._hex._x][entry._hex._y].Get(entry._unit);
    return node == nullptr ? nullptr : &node->_value;
}

// A line without an entry is grey here, while the target list leaves such a line normal.
bool ArtList::IsGreyed(int line) const
{
    if (line < 0 || line >= static_cast<int>(_entries.size())) return true;
    return !_entries[static_cast<std::size_t>(line)]._can_fire;
}

// Either callback may be null and is then not called. While _filling is set, changes the dialog
// makes to its own list do not run the selection callback.
ArtDialog::ArtDialog(Control *engine, QWidget *parent, Callbackk *selection, Callbackk *find)
    : CSmartDialog(TemplateName, parent, PlaceLower, PlaceLower, SavePosition | SaveSize)
    , _engine(engine)
    , _list(new ArtList(engine, this))
    , _shown(false)
    , _selection(selection)
    , _find(find)
    , _filling(false)
{
    setWindowTitle(QString::fromLatin1(Caption));
    // The dialog does not block the other windows, so the map can be used while it is open.
    setModal(false);
    constexpr QSize TemplateUnits(240, 140);
    BuildListTemplate(*this, TemplateUnits, _list, StandardListRect(TemplateUnits),
                      {{DialogOkId, "OK"}, {FindId, "Find"}, {DialogHelpId, "Help"}});
    if (auto *button = qobject_cast<QPushButton *>(FindControl(this, FindId)))
        ConnectCommand(button, &QPushButton::clicked, this, [this] {
            if (_find) (*_find)();
        });
    connect(_list, &QListWidget::itemSelectionChanged, this, [this] {
        // The signal also comes when the code clears or refills the list; the flag lets only the
        // player's own changes through.
        if (!_filling) RunSelection();
    });
    connect(_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (_find) (*_find)();
    });
    SetDialogColours(*this, _list);
}

ArtDialog::~ArtDialog()
{
    // The layer hears that no battery is selected any more before the dialog goes.
    _shown = false;
    // Keeps clearSelection from running the callback through the signal. The explicit call below
    // then runs it once, even when no line was selected.
    _filling = true;
    _list->clearSelection();
    RunSelection();
}

bool ArtDialog::OnInitDialog()
{
    (void)CSmartDialog::OnInitDialog();
    AddLayout({{DialogListId, StayTopLeft, GrowBoth},
               {DialogOkId, FollowBottom, 0},
               {FindId, FollowBottom, 0},
               {DialogHelpId, FollowBottom, 0}},
              0);
    return true;
}

// Appends to the list and can only turn _shown on, so Refresh empties the list and clears the flag
// first.
void ArtDialog::FillBatteries()
{
    if (_engine == nullptr) return;
    const int side = _engine->CurrentSide();
    for (int x = 0; x < _engine->Width(); ++x)
        for (int y = 0; y < _engine->Height(); ++y) {
            if (_engine->HexSide(x, y) != side) continue;
            int unit = 0;
            for (const auto *node = _engine->_units[x][y].Head(); node != nullptr;
                 node = node->_next) {
                // Counts each counter before the tests below can skip it, so the number is the
                // position in the stack from 1. A gun behind two infantry units gets 3.
                ++unit;
                const Counter &counter = node->_value;
                if (counter._item == nullptr || !counter._item->HasGuns()) continue;
                if (!_engine->CanUnitFire(counter, {x, y}, false, false)) continue;
                _list->AddBattery(counter, unit, {x, y});
                _shown = true;
            }
        }
}

// A line outside the list leaves nothing selected.
void ArtDialog::Select(int line)
{
    _list->clearSelection();
    if (line >= 0 && line < _list->count()) {
        _list->setCurrentRow(line);
        _list->item(line)->setSelected(true);
    }
}

// Returns whether any battery is listed. _filling stays set from before the list is emptied until
// the new line is selected, so the callback runs once, with the finished list, and not for each
// step in between.
bool ArtDialog::Refresh()
{
    _shown = false;
    _filling = true;
    const int kept = ::SelectedLine(_list);
    _list->Empty();
    FillBatteries();
    _list->MarkTargets();
    if (_shown) {
        // What is kept is the row, not the battery, so another battery may stand there after the
        // refill. A kept row of 4 in a list of three lines falls back to 0.
        Select(kept >= 0 && kept < _list->count() ? kept : 0);
        show();
    } else {
        hide();
    }
    _filling = false;
    if (_shown) RunSelection();
    return _shown;
}

// Gives nothing while no battery is listed, even if the list still has a selected line. The entry
// is returned as a copy and stays valid when the list is refilled.
std::optional<BatteryEntry> ArtDialog::SelectedBattery() const
{
    const int line = ::SelectedLine(_list);
    if (!_shown || line < 0 || line >= static_cast<int>(_list->Entries().size())) return {};
    return _list->Entries()[static_cast<std::size_t>(line)];
}

void ArtDialog::RemoveSelected()
{
    const int line = ::SelectedLine(_list);
    if (_shown && line >= 0) {
        _filling = true;
        _list->RemoveLine(line);
        // The shot may have changed which targets are left, so the remaining batteries are marked
        // again.
        _list->MarkTargets();
        const int left = _list->count();
        if (left > 0) {
            // The line that moves up is selected, or the last one: removing row 3 of four leaves
            // three lines, and min(3, 2) selects row 2.
            Select(std::min(line, left - 1));
        } else {
            _shown = false;
            _list->clearSelection();
            hide();
        }
        _filling = false;
    }
    // Runs even when nothing was removed. With the list empty, _shown is false and SelectedBattery
    // gives nothing, so the layer clears its highlight.
    RunSelection();
}

void ArtDialog::RunSelection()
{
    if (_selection) (*_selection)();
}

// The selection is cleared first, so the callback finds no battery and the range highlight goes
// before the dialog closes.
void ArtDialog::OnOK()
{
    _filling = true;
    _list->clearSelection();
    _filling = false;
    RunSelection();
    CSmartDialog::OnOK();
    XCScroller::PauseAutoScroll(false);
}

void ArtDialog::OnCancel()
{
    _filling = true;
    _list->clearSelection();
    _filling = false;
    RunSelection();
    CSmartDialog::OnCancel();
    XCScroller::PauseAutoScroll(false);
}

// Unlike OnOK and OnCancel this does not run the callback; UnitsMenu::ClearSelection, which calls
// it, clears the highlight itself.
void ArtDialog::Hide()
{
    _shown = false;
    _filling = true;
    _list->clearSelection();
    _filling = false;
    hide();
}
