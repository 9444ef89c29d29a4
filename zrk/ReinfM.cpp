// The reinforcements layer of the main window: its commands and the callbacks of its dialogs.

#include "zrk/ReinfM.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"

// Opens the schedule, arrival and release dialogs and acts on what the player selects in them.
// Each dialog holds a pointer to a callback member of this layer, and the callback reads the
// selection back from the dialog to scroll the map, highlight a formation or place an arrival. The
// callbacks are declared before the dialogs, so they outlive them. Placing an arrival changes the
// engine first, then the map, then the peers, and last checks for reaction fire.
ReinfMenu::ReinfMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : AIMenu(campaign_game, campaign_side, parent)
    , _schedule_callback(this, &ReinfMenu::GotoScheduledHex)
    , _arrived_callback(this, &ReinfMenu::PlaceSelectedArrival)
    , _release_callback(this, &ReinfMenu::ShowReleasedUnit)
{
    CommandTable &table = _commands.AddLayer("ReinfMenu");
    table.On(ScheduledCommand, this, &ReinfMenu::OnScheduled);
    table.On(ArrivedCommand, this, &ReinfMenu::OnArrived);
    table.On(ReleasesCommand, this, &ReinfMenu::OnReleases);
}

ReinfMenu::~ReinfMenu() = default;

// Until this has run, and again after DestroyDialogs, the dialog pointers are null, which is why
// the commands test them before use.
void ReinfMenu::MakeDialogs()
{
    XC_TRACE(TraceLevel);
    _schedule_dialog = std::make_unique<ScheduleDialog>(Engine(), this, &_schedule_callback);
    _arrived_dialog = std::make_unique<ArrivedDialog>(Engine(), this, &_arrived_callback);
    _release_dialog = std::make_unique<ReleaseDialog>(Engine(), this, &_release_callback);
    AIMenu::MakeDialogs();
}

void ReinfMenu::DestroyDialogs()
{
    XC_TRACE(TraceLevel);
    _schedule_dialog.reset();
    _arrived_dialog.reset();
    _release_dialog.reset();
    AIMenu::DestroyDialogs();
}

// ---- the commands

void ReinfMenu::OnScheduled()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    if (_schedule_dialog) (void)_schedule_dialog->DoModal();
}

void ReinfMenu::OnArrived()
{
    (void)CheckArrived();
}

bool ReinfMenu::CheckArrived()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    if (!HasLocalControl()) {
        ErrorMessage(ArrivedRemoteRefusal);
        return false;
    }
    if (!CommanderHasControl()) {
        ErrorMessage(ArrivedCommanderRefusal);
        return false;
    }
    // OK gives true even with no line selected, when PlaceSelectedArrival returns at entry 0; a
    // caller such as OnNext then stops as well.
    if (!_arrived_dialog || _arrived_dialog->DoModal() != QDialog::Accepted) return false;
    PlaceSelectedArrival();
    return true;
}

void ReinfMenu::OnReleases()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    if (!HasLocalControl()) {
        ErrorMessage(ReleasesRemoteRefusal);
        return;
    }
    if (!_release_dialog) return;
    // Only a cancelled dialog removes the highlight; after OK the formation stays marked on the
    // map.
    if (_release_dialog->DoModal() == QDialog::Rejected && ApplWindow::MapView() != nullptr)
        ApplWindow::MapView()->HighlightOrganization(nullptr);
}

// ---- the dialogs' callbacks

void ReinfMenu::GotoScheduledHex()
{
    const HexCoord hex = _schedule_dialog->SelectedHex();
    if (!hex.IsNone()) GotoHex(hex._x, hex._y, false);
}

void ReinfMenu::PlaceSelectedArrival()
{
    XC_TRACE(TraceLevel);
    if (!_arrived_dialog) return;
    const int entry = _arrived_dialog->SelectedEntry();
    if (entry == 0) return;
    Control &engine = *Engine();
    const ArrivalPlaced placed = PlaceArrival(engine, entry);
    if (!placed._refusal.IsEmpty()) {
        ErrorMessage(placed._refusal.Text());
        return;
    }
    // Reached with no refusal text but also no hex: nothing was placed, so it returns without a
    // message.
    if (!placed.Placed()) return;
    const HexCoord hex = placed._hex;
    SetModified(true);
    ClearOld();
    ShowActionHex(hex._x, hex._y, false);
    if (ApplWindow::MapView() != nullptr) ApplWindow::MapView()->RedrawHexes(placed._changed);
    // Sends the entry number as it was before the placing took the entry off the arrived list.
    ModemPlaceArrival(entry, hex._x, hex._y);
    ModemHexList(placed._changed);
    // When the last arrival is placed the dialog closes itself; the close is posted because this
    // code may be running inside the dialog's own callback.
    if (engine.Reinforcements(-1).Count() == 0) {
        _arrived_dialog->PostClose();
        if (Panel() != nullptr) Panel()->repaint();
    }
    // Reports of the reaction fire belong to the dialog the player is looking at.
    QWidget *const report_parent = _report_parent;
    _report_parent = _arrived_dialog.get();
    (void)CheckTripFire(hex._x, hex._y, true);
    // Put back so that later reports do not take the arrived dialog, which DestroyDialogs deletes,
    // as their parent.
    _report_parent = report_parent;
}

void ReinfMenu::ShowReleasedUnit()
{
    const Item *item = _release_dialog->SelectedItem();
    if (item == nullptr) return;
    if (ApplWindow::MapView() != nullptr) ApplWindow::MapView()->HighlightOrganization(item);
    const HexCoord centre = Engine()->ForcesCentre(item);
    if (!centre.IsNone()) GotoHex(centre._x, centre._y, false);
}
