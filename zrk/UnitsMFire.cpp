// The fire half of the unit commands layer: direct, indirect and automatic fire, the Target and
// Artillery dialogs as the layer runs them, the Selection Dialog's command, and the chain
// operations that own the Artillery Dialog.

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "common/vulm/lib/Scroller.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Counter.h"
#include "src/Base/Side.h"
#include "zrk/ReinfM.h"
#include "zrk/UnitsM.h"

#include <QDialog>

namespace {

// Handed to DirectionSet when no single unit is aimed at: for indirect fire, and for direct fire
// when the target number finds no unit.
constexpr int NoDirection = 64;

// Keeps the edge-scrolling pause flag and sets it when the scrolling type is window edge; the
// flag goes back to what it was at the end.
class KeptScrollPause
{
public:
    KeptScrollPause()
        : _kept(_pause_auto_scrollX)
    {
        if (_scrolling_type == 1) _pause_auto_scrollX = true;
    }
    // Puts back the kept value and not simply false, so a pause begun by an outer command survives
    // an inner one.
    ~KeptScrollPause() { _pause_auto_scrollX = _kept; }
    // A copy would write the flag back a second time, possibly after someone else has changed it.
    KeptScrollPause(const KeptScrollPause &) = delete;
    KeptScrollPause &operator=(const KeptScrollPause &) = delete;

private:
    bool _kept;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The Selection Dialog

void UnitsMenu::UnitSelection()
{
    XC_TRACE(TraceLevel);
    // The object lives until the function returns, so it also covers the time the dialog is open.
    const EdgeScrollPause pause;
    if (!HasLocalControl()) {
        ErrorMessage("Selection Dialog is not available under Remote Control");
        return;
    }
    const HexCoord hex = CurrentHex();
    // The map test comes first because the hex is used as an index into the stacks further down.
    if (!Engine()->IsOnMap(hex._x, hex._y) || !Engine()->HexShowsUnits(hex._x, hex._y)) {
        ErrorMessage("Hex is empty or contains unknown units");
        return;
    }
    const std::vector<int> kept = Panel()->SelectedIndices(MaxSelection);
    SelectionDialog dialog(this, Engine());
    dialog.SetSelection(kept.data(), static_cast<int>(kept.size()), hex);
    // After a Cancel the panel and the map keep the selection they had.
    if (dialog.DoModal() != QDialog::Accepted) return;
    // One place for each counter in the hex is enough, as the dialog returns a row at most once.
    // The extra place keeps the buffer from being empty.
    std::vector<int> chosen(static_cast<std::size_t>(Engine()->_units[hex._x][hex._y].Count()) + 1);
    const int count = dialog.GetSelection(chosen.data());
    // The panel and the map view are each told, with the same positions from 0, so that both show
    // the same units.
    Panel()->SetHexAndSelection(hex._x, hex._y, chosen.data(), count);
    MapView()->SelectUnits(hex._x, hex._y, chosen.data(), count);
}

// ---------------------------------------------------------------------------------------------
// Fire

void UnitsMenu::FireAtHex()
{
    XC_TRACE(TraceLevel);
    ClearMessage();
    ClearOld();
    const HexCoord from = CurrentHex();
    const HexCoord to = TargetHex();
    UnitSelectionSet selection = TakeSelection();
    if (!CanCommandUnits(selection._units.data(), selection._count, from._x, from._y)) {
        ErrorMessage(NotYourUnits);
        return;
    }
    Control &engine = *Engine();
    // This comes before the direct check because FireIndirect runs a check of its own and reports
    // its own refusal. A shot that needs indirect fire must not be turned down by the direct check
    // below.
    if (engine.NeedsIndirectFire(selection._units.data(), selection._count, from, to)) {
        (void)FireIndirect(from._x, from._y, to._x, to._y, selection._units.data(),
                           selection._count);
        return;
    }
    const String refusal = engine.CheckFire(from, to, selection._units.data(), selection._count);
    if (!refusal.IsEmpty()) {
        ErrorMessage(refusal.Text());
        // Where the line of sight was blocked is marked on that hex.
        const HexCoord blocked = engine._blocked_at;
        // A -1 in either coordinate means that no hex blocked the line.
        if (blocked._x != -1 && blocked._y != -1) MapView()->RedrawHex(blocked._x, blocked._y);
        return;
    }
    (void)FireDir(selection._units.data(), selection._count, from._x, from._y, to._x, to._y);
}

// Takes the same steps as FireAtHex, but for one battery from the dialog instead of the panel's
// selection. Hex and unit are copied at the start, so the later changes to the dialog's list do
// not affect them.
void UnitsMenu::BatteryFireAtHex(const BatteryEntry &battery, int column, int row)
{
    XC_TRACE(TraceLevel);
    ClearMessage();
    ClearOld();
    const HexCoord from = battery._hex;
    const HexCoord to(column, row);
    const int unit = battery._unit;
    if (!CanCommandUnits(&unit, 1, from._x, from._y)) {
        ErrorMessage(NotYourUnits);
        return;
    }
    Control &engine = *Engine();
    if (engine.NeedsIndirectFire(&unit, 1, from, to)) {
        // The battery leaves the list only when the shot was made; after a refusal it stays there
        // for another target.
        if (FireIndirect(from._x, from._y, to._x, to._y, &unit, 1) && _art_dialog)
            _art_dialog->RemoveSelected();
        return;
    }
    const String refusal = engine.CheckFire(from, to, &unit, 1);
    if (!refusal.IsEmpty()) {
        ErrorMessage(refusal.Text());
        return;
    }
    // True also comes back when the player cancels the target choice. The list is then rebuilt
    // rather than shortened, so a battery that has not fired is not taken off for it.
    const bool reaction = FireDir(&unit, 1, from._x, from._y, to._x, to._y);
    if (!_art_dialog) return;
    if (reaction)
        (void)_art_dialog->Refresh();
    else
        _art_dialog->RemoveSelected();
}

// Returns the answer of AskReactionFire, or true when the target dialog is cancelled, in which
// case nothing has been fired.
bool UnitsMenu::FireDir(const int *units, int count, int from_column, int from_row, int to_column,
                        int to_row)
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    SetModified(true);
    Control &engine = *Engine();
    const HexCoord from(from_column, from_row);
    const HexCoord to(to_column, to_row);
    int target = 1;
    // With a single unit in the hex there is nothing to choose, and target 1 stands.
    if (engine.CountUnits(to_column, to_row) > 1) {
        TargetDialog dialog(&engine, units, count, from, to, this);
        if (RunModal(dialog) != QDialog::Accepted) return true;
        target = dialog.Target();
        update();
    }
    // The aimed unit's position has to be read before Fire, while the stack is still the one the
    // target was chosen from. ModemFire needs it afterwards, when the target number may no longer
    // find the same unit.
    DirectionSet direction(NoDirection);
    if (const Counter *aimed = engine.NthNonLeader(to_column, to_row, target))
        direction = aimed->_position;
    engine.RecordFireDirection(units, count, from, to, target);
    String detail;
    const String report = engine.Fire(from, to, units, count, target, detail);

    // The unit that stands for the shot: the last selected one with guns, else the last other
    // one that is neither wagon nor leader.
    int shooter = count > 0 ? units[0] : 1;
    // Once a unit with guns is found, later units without guns no longer replace it. Selected
    // units of infantry, gun, infantry give the gun; gun, infantry, gun give the second gun. If no
    // unit qualifies, the first selected one stands, or 1 for an empty selection.
    bool with_guns = false;
    for (int i = 0; i < count; ++i) {
        const auto *node = engine._units[from_column][from_row].Get(units[i]);
        // The stack is read after the shot, so a position without a node is passed over, as is a
        // counter without an item.
        if (node == nullptr || node->_value._item == nullptr) continue;
        const int type = node->_value._item->Type();
        if (type == ItemSupply || type == ItemLeader) continue;
        if (node->_value._item->HasGuns()) {
            shooter = units[i];
            with_guns = true;
        } else if (!with_guns) {
            shooter = units[i];
        }
    }
    UnitFireEffects(from_column, from_row, shooter, to_column, to_row);
    ShowFireLine(from_column, from_row, to_column, to_row);
    ModemFire(shooter, from_column, from_row, direction, to_column, to_row);

    // The fog of war that counts is that of the side fired at. When it has fog, the details are
    // left out of the report sent to the peers.
    const bool hidden = engine.HasFogOfWar(OtherSide(engine.CurrentSide()));
    String peers = report;
    if (!hidden) peers += detail;
    ModemHexReport(peers.Text(), to_column, to_row);

    if (engine._on_map_results) {
        MapView()->SetHexMessage(report, to_column, to_row);
    } else {
        String text = report;
        text += detail;
        ReportDialog box(ReportDialog::OkTemplate, this, true);
        box.SetText(text.Text(), "Fire Report");
        (void)box.DoModal();
    }
    // Comes last, so the report has been given before reaction fire is asked about.
    return AskReactionFire(from_column, from_row);
}

// Returns false only when the engine refuses the shot, and true once it was fired, whatever the
// answer about reaction fire. BatteryFireAtHex uses this to decide whether the battery leaves the
// list.
bool UnitsMenu::FireIndirect(int from_column, int from_row, int to_column, int to_row,
                             const int *units, int count)
{
    XC_TRACE(TraceLevel);
    const KeptScrollPause pause;
    Control &engine = *Engine();
    const HexCoord from(from_column, from_row);
    // The effects, the fire line and the reports below all use this variable and not the
    // parameters, so a change the engine makes to it reaches them all.
    HexCoord to(to_column, to_row);
    const String refusal = engine.CheckIndirectFire(from, to, units, count);
    if (!refusal.IsEmpty()) {
        ErrorMessage(refusal.Text());
        return false;
    }
    SetModified(true);
    // Targets count from 1 in direct fire, so the 0 here names no single unit.
    engine.RecordFireDirection(units, count, from, to, 0);
    String detail;
    const String report = engine.IndirectFire(from, to, units, count, detail);
    // The first selected unit stands for the shot here; there is no search for guns as in FireDir.
    const int shooter = count > 0 ? units[0] : 1;
    UnitFireEffects(from_column, from_row, shooter, to._x, to._y);
    ShowFireLine(from_column, from_row, to._x, to._y);
    ModemFire(shooter, from_column, from_row, DirectionSet(NoDirection), to._x, to._y);

    const bool hidden = engine.HasFogOfWar(OtherSide(engine.CurrentSide()));
    String peers = report;
    String shown = report;
    // Against a side with fog of war the player who fires learns nothing of the result, while the
    // peers still get the report without its details.
    if (hidden) {
        shown = "Unknown fire results";
    } else {
        peers += detail;
        shown += detail;
    }
    ModemHexReport(peers.Text(), to._x, to._y);
    if (engine._on_map_results) {
        // On the map only the short report appears; the details are kept for the box.
        MapView()->SetHexMessage(hidden ? shown : report, to._x, to._y);
    } else {
        ReportDialog box(ReportDialog::OkTemplate, this, true);
        box.SetText(shown.Text(), "Indirect Fire Report");
        (void)box.DoModal();
    }
    (void)AskReactionFire(from_column, from_row);
    return true;
}

void UnitsMenu::AutoFire()
{
    XC_TRACE(TraceLevel);
    if (!HasLocalControl()) {
        ErrorMessage("Cannot fire while under Remote Control");
        return;
    }
    const HexCoord to = TargetHex();
    String text;
    HexCoord firer;
    int unit = 0;
    Engine()->AutoFire(text, firer, unit, to._x, to._y);
    // The engine fills in the text, the firing hex and the unit. An empty text means that it found
    // no unit, so the other two must not be used.
    if (text.IsEmpty()) {
        ErrorMessage("No units can fire on specified hex");
        return;
    }
    // FireAtHex takes the firing hex and units from the current selection, so the firer has to be
    // selected first. This happens before the question, so the player sees who would fire; after a
    // Cancel the firer stays selected.
    SelectHex(firer._x, firer._y);
    // The engine counts units from 1 and the panel from 0, so unit 3 is index 2.
    Panel()->SelectUnit(unit - 1);
    if (MessageBoxX(text.Text(), "Auto Fire", MB_OKCANCEL) != IDOK) return;
    FireAtHex();
}

// ---------------------------------------------------------------------------------------------
// The Artillery Dialog

void UnitsMenu::OnArtDialog()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    ClearMessage();
    if (!HasLocalControl()) {
        ErrorMessage("Artillery dialog unavailable while under Remote Control");
        return;
    }
    const Control &engine = *Engine();
    const int phase = engine.CurrentPhase();
    // The phase matters only when the play-in-phases option is set; then phases 1 and 2 are let
    // through.
    if ((engine._options & OptionPlayInPhases) != 0 && phase != 1 && phase != 2) {
        ErrorMessage("Artillery dialog only available in fire phase");
        return;
    }
    // Refresh fills and shows the window itself, so its result is all that is needed here.
    if (!_art_dialog || !_art_dialog->Refresh()) {
        ErrorMessage("No artillery units available");
        return;
    }
    Panel()->update();
    // Reached only once a battery is listed. ArtSelection calls RestoreMoveFireMode when no
    // battery is selected any more.
    SetMoveFireMode(false);
}

void UnitsMenu::ArtSelection()
{
    XC_TRACE(TraceLevel);
    // The dialog can call this in the middle of a command that already holds a pause, as Refresh
    // does under OnArtDialog, so the earlier state has to come back at the end.
    const KeptScrollPause pause;
    const std::optional<BatteryEntry> battery =
        _art_dialog ? _art_dialog->SelectedBattery() : std::nullopt;
    Draw *view = MapView();
    if (view == nullptr) return;
    const Counter *counter = nullptr;
    // The entry is only a hex and a stack position, so the counter is looked up again. If the
    // stack no longer has that position, the highlight is cleared as if nothing were selected.
    if (battery && Engine()->IsOnMap(battery->_hex._x, battery->_hex._y))
        if (const auto *node =
                Engine()->_units[battery->_hex._x][battery->_hex._y].Get(battery->_unit))
            counter = &node->_value;
    if (counter != nullptr && counter->_item != nullptr) {
        const int range = Engine()->WeaponMaxRange(counter->_item->WeaponCode());
        view->HighlightBatteryRange(range, battery->_hex._x, battery->_hex._y, counter->_facing);
        return;
    }
    update();
    view->ClearBatteryHighlight();
    RestoreMoveFireMode();
}

// Run by the Find button and by a double click on a battery. Without a selected battery the map
// stays where it is.
void UnitsMenu::GotoBattery()
{
    if (!_art_dialog) return;
    const std::optional<BatteryEntry> battery = _art_dialog->SelectedBattery();
    if (battery) GotoHex(battery->_hex._x, battery->_hex._y, false);
}

// ---------------------------------------------------------------------------------------------
// The chain

void UnitsMenu::MakeDialogs()
{
    // The base class makes its dialogs first, and DestroyDialogs goes through the two layers in
    // the opposite order.
    PhaseMenu::MakeDialogs();
    _art_dialog = std::make_unique<ArtDialog>(
        Engine(), this, new ClassCallbackk<UnitsMenu>(this, &UnitsMenu::ArtSelection),
        new ClassCallbackk<UnitsMenu>(this, &UnitsMenu::GotoBattery));
    _art_dialog->hide();
}

int UnitsMenu::OnCreate()
{
    // A -1 from the base class means that the creation failed, and it is passed on before any
    // dialog is touched.
    if (PhaseMenu::OnCreate() == -1) return -1;
    // The dialogs are made during the frame's part of the creation; the window stays hidden
    // until it lists a battery.
    if (!_art_dialog) MakeDialogs();
    _art_dialog->hide();
    return 0;
}

void UnitsMenu::ClearSelection()
{
    PhaseMenu::ClearSelection();
    // Both the dialog and the map view are tested, so this can be called before they exist or
    // after they are gone. Hide does not run the selection callback, hence the separate clearing
    // of the highlight.
    if (_art_dialog) _art_dialog->Hide();
    if (MapView() != nullptr) MapView()->ClearBatteryHighlight();
}

void UnitsMenu::DestroyDialogs()
{
    // The dialog's destructor calls back into ArtSelection, so this has to happen while the layer
    // still works. reset() empties the pointer before it deletes the dialog, so ArtSelection finds
    // no dialog and takes the path that clears the highlight.
    _art_dialog.reset();
    PhaseMenu::DestroyDialogs();
}
