// The status layer of the main window: the commands that open its reports, and going to the places
// they list.

#include "zrk/StatusM.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "common/vulm/lib/Window.h"
#include "gr/Draw.h"
#include "src/Ai/Control.h"

#include <cstdio>

// Binds the report commands to their handlers in a command layer of their own. Strength, removed
// units and victory build a fresh dialog for each call, and music and forecast show a message box.
// Objectives, sources, casualties and locations use dialogs that exist only between MakeDialogs
// and DestroyDialogs, and their commands open nothing outside that time. A selection in one of
// those four comes back through its callback, which reads the chosen hex from the dialog and moves
// the map there while the dialog is still open.
StatusMenu::StatusMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : ReinfMenu(campaign_game, campaign_side, parent)
    , _objective_callback(this, &StatusMenu::GotoObjective)
    , _source_callback(this, &StatusMenu::GotoSource)
    , _location_callback(this, &StatusMenu::GotoLocation)
    , _casualty_callback(this, &StatusMenu::ShowCasualty)
{
    CommandTable &table = _commands.AddLayer("StatusMenu");
    table.On(StrengthCommand, this, &StatusMenu::OnStrength);
    table.On(ObjectivesCommand, this, &StatusMenu::OnObjectives);
    table.On(SourcesCommand, this, &StatusMenu::OnSources);
    table.On(CasualtiesCommand, this, &StatusMenu::OnCasualties);
    table.On(RemovedCommand, this, &StatusMenu::OnRemoved);
    table.On(VictoryCommand, this, &StatusMenu::OnVictory);
    table.On(LocationsCommand, this, &StatusMenu::OnLocations);
    table.On(MusicCommand, this, &StatusMenu::OnMusicName);
    table.On(ForecastCommand, this, &StatusMenu::OnForecast);
}

StatusMenu::~StatusMenu() = default;

void StatusMenu::MakeDialogs()
{
    XC_TRACE(TraceLevel);
    // Each dialog keeps a plain pointer to its callback member. The callbacks are declared before
    // the dialogs in the class, so they are destroyed after them and the pointers stay valid.
    _objective_dialog = std::make_unique<ObjectiveDialog>(Engine(), this, &_objective_callback);
    _casualty_dialog = std::make_unique<CasualtyDialog>(Engine(), this, &_casualty_callback);
    _location_dialog = std::make_unique<LocationDialog>(Engine(), this, &_location_callback);
    _source_dialog = std::make_unique<SourceDialog>(Engine(), this, &_source_callback);
    ReinfMenu::MakeDialogs();
}

void StatusMenu::DestroyDialogs()
{
    XC_TRACE(TraceLevel);
    _objective_dialog.reset();
    _casualty_dialog.reset();
    _location_dialog.reset();
    _source_dialog.reset();
    ReinfMenu::DestroyDialogs();
}

// ---- the commands

void StatusMenu::OnStrength()
{
    XC_TRACE(TraceLevel);
    // Declared before the dialog, so it is destroyed after it and scrolling stays paused until the
    // dialog is gone.
    const EdgeScrollPause pause;
    StrengthDialog dialog(Engine(), this);
    (void)dialog.DoModal();
}

void StatusMenu::OnObjectives()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    if (_objective_dialog) (void)_objective_dialog->DoModal();
}

void StatusMenu::OnSources()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    if (_source_dialog) (void)_source_dialog->DoModal();
}

void StatusMenu::OnCasualties()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    if (_casualty_dialog) (void)_casualty_dialog->DoModal();
}

void StatusMenu::OnRemoved()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    UnitListDialog dialog(*Engine(), Engine()->_dead, this);
    (void)dialog.DoModal();
}

void StatusMenu::OnVictory()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    if (_test_mode) {
        std::fputs(_scenario_name, stdout);
        std::fputs("\n", stdout);
        // Standard output to a pipe or file is buffered, so without the flush a waiting reader
        // might not see the name yet.
        std::fflush(stdout);
        return;
    }
    // The same option adds the points to the lines of the casualty list, so both reports show
    // leader points or neither does.
    VictoryDialog dialog(Engine(), this, (Engine()->_options & OptionLeaderVictoryPoints) != 0);
    (void)dialog.DoModal();
}

void StatusMenu::OnLocations()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    if (!_location_dialog) return;
    Draw *view = ApplWindow::MapView();
    // A null view also gives false here, which is why both calls below test the view again. Labels
    // that were already on are not touched.
    const bool labels = view != nullptr && view->Labels();
    if (view != nullptr && !labels) view->SetLabels(true, true);
    (void)_location_dialog->DoModal();
    if (view != nullptr && !labels) view->SetLabels(false, true);
}

void StatusMenu::OnMusicName()
{
    XC_TRACE(TraceLevel);
    (void)MessageBoxX(MusicText(MusicFile().Str()).Text(), MusicCaption, MB_OK);
}

void StatusMenu::OnForecast()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    (void)MessageBoxX(ForecastText(*Engine()).Text(), ForecastCaption, MB_OK);
}

// ---- the dialogs' callbacks

void StatusMenu::GotoObjective()
{
    // Runs only when the dialog reports a selection, so the dialog exists and its pointer needs no
    // test.
    const HexCoord hex = _objective_dialog->SelectedHex();
    if (!hex.IsNone()) GotoHex(hex._x, hex._y, false);
}

void StatusMenu::GotoSource()
{
    const HexCoord hex = _source_dialog->SelectedHex();
    if (!hex.IsNone()) GotoHex(hex._x, hex._y, false);
}

void StatusMenu::GotoLocation()
{
    const HexCoord hex = _location_dialog->SelectedHex();
    if (!hex.IsNone()) GotoHex(hex._x, hex._y, false);
}

void StatusMenu::ShowCasualty()
{
    const HexCoord hex = _casualty_dialog->SelectedHex();
    if (hex.IsNone()) return;
    GotoHex(hex._x, hex._y, false);
    // Without a map view only the fate word is left out.
    if (ApplWindow::MapView() != nullptr)
        ApplWindow::MapView()->SetHexMessage(FateMessage(_casualty_dialog->SelectedFate()), hex._x,
                                             hex._y);
}
