// The application frame's messages and titles, the current hex and its selection, the redraws
// around a hex after an action, and the report boxes with their modes.

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Side.h"
#include "zrk/Appl.h"

#include <QString>

namespace {

// Counted in hexes and inclusive: distance 6 is redrawn, 7 is not.
constexpr int NearbyRange = 6;
constexpr const char *UnionReportCaption = "Union Command Report";
constexpr const char *ConfederateReportCaption = "Confederate Command Report";

// Window-edge scrolling stands still while a report is up, and goes on as before afterwards.
class ReportScrollPause
{
public:
    // The scrolling mode is read once here, so the destructor undoes exactly what was done even if
    // the mode changes while a report is open. With nested pauses the inner one saves true and
    // restores true, and only the outer one lets scrolling go on.
    ReportScrollPause()
        : _paused(_scrolling_type == static_cast<int>(ScrollingTypeValue::WindowEdge))
        , _before(_pause_auto_scrollX)
    {
        if (_paused) _pause_auto_scrollX = true;
    }
    ~ReportScrollPause()
    {
        if (_paused) _pause_auto_scrollX = _before;
    }
    // A copy would restore the flag a second time, at the end of its own life.
    ReportScrollPause(const ReportScrollPause &) = delete;
    ReportScrollPause &operator=(const ReportScrollPause &) = delete;

private:
    bool _paused;
    bool _before;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Messages and titles

void ApplWindow::ErrorMessage(const char *text)
{
    StatusMessage(text);
    if (_draw->Beep()) SystemBeep();
}

// Null text empties the pane. Any message marks the title as no longer shown, which stops
// RefreshTitle from overwriting it.
void ApplWindow::StatusMessage(const char *text)
{
    _title_shown = false;
    if (_status != nullptr) _status->SetPaneText(0, QString::fromUtf8(text != nullptr ? text : ""));
}

void ApplWindow::ShowTitle()
{
    String title;
    GetTitle(title);
    StatusMessage(title.Text());
    // Must follow StatusMessage, which clears this flag.
    _title_shown = true;
}

// Does nothing while a message stands in the pane, so a changed title never wipes it out.
void ApplWindow::RefreshTitle()
{
    if (_title_shown) ShowTitle();
}

void ApplWindow::ClearMessage()
{
    ShowTitle();
    // The mark is copied and reset before the redraw, so the hex is painted with the mark already
    // gone.
    const HexCoord marked = _engine->_blocked_at;
    _engine->_blocked_at = HexCoord();
    if (_engine->IsOnMap(marked._x, marked._y)) _draw->RedrawHex(marked._x, marked._y);
    _draw->SetHexMessage(String(""), -1, -1);
}

void ApplWindow::ClearOld()
{
    List<HexCoord> hexes;
    // The hexes have to be fetched before the undo data is cleared, since they come from it.
    _engine->UndoHexes(hexes);
    _engine->ClearUndo();
    _draw->RedrawHexes(hexes);
}

void ApplWindow::ShowHexCoordinates(int column, int row)
{
    if (_status != nullptr) _status->ShowHexCoordinates(column, row);
}

// ---------------------------------------------------------------------------------------------
// The current hex and the selection

void ApplWindow::SelectHex(int column, int row)
{
    // Map and panel both move to the new hex before SelectionChanged, which reads the two
    // together.
    _draw->SetCurrentHex(column, row);
    _hex_info->SetHex(column, row);
    SelectionChanged();
    ShowHexCoordinates(column, row);
}

// Choosing the current hex again keeps its selection and leaves _in_pause untouched.
void ApplWindow::SelectHexIfNew(int column, int row)
{
    if (_draw->CurrentHex() == HexCoord(column, row)) return;
    _in_pause = false;
    SelectHex(column, row);
}

// Unlike SelectHex, this gives map and panel the same unit positions along with the hex, so the
// overlays are computed for those units.
void ApplWindow::SelectUnits(int column, int row, const int *positions, int count)
{
    _in_pause = false;
    _draw->SelectUnits(column, row, positions, count);
    _hex_info->SetHexAndSelection(column, row, positions, count);
    SelectionChanged();
    ShowHexCoordinates(column, row);
}

// Reloads the panel from the hex the map is already on, for use when the contents of the stack may
// have changed.
void ApplWindow::RefreshCurrentHex()
{
    const HexCoord hex = _draw->CurrentHex();
    _hex_info->SetHex(hex._x, hex._y);
    SelectionChanged();
    ShowHexCoordinates(hex._x, hex._y);
}

// Selects the hex even if it is already current, so the panel is reloaded after an action. GotoHex
// skips that step for the current hex.
void ApplWindow::ShowActionHex(int column, int row, bool centre)
{
    SelectHex(column, row);
    // Outstanding painting is done before the view moves.
    _draw->PaintPending();
    _draw->ScrollToHex(column, row, centre);
}

void ApplWindow::GotoHex(int column, int row, bool centre)
{
    SelectHexIfNew(column, row);
    _draw->PaintPending();
    _draw->ScrollToHex(column, row, centre);
}

void ApplWindow::ClearMarks()
{
    _in_pause = false;
    // The map's selection is dropped before the hex is redrawn, so the redraw doesn't show it.
    _draw->ClearSelectedUnits();
    const HexCoord hex = _draw->CurrentHex();
    _draw->RedrawHex(hex._x, hex._y);
    _hex_info->SetHex(hex._x, hex._y);
    SelectionChanged();
    ShowHexCoordinates(hex._x, hex._y);
}

void ApplWindow::RedrawHexAndPanel(int column, int row)
{
    // The panel follows only when the redrawn hex is the current one; for any other hex the
    // selection stays.
    const bool current = _draw->CurrentHex() == HexCoord(column, row);
    if (current) _draw->ClearSelectedUnits();
    _draw->RedrawHex(column, row);
    if (!current) return;
    _hex_info->SetHex(column, row);
    SelectionChanged();
}

void ApplWindow::RedrawAround(int column, int row, bool nearby)
{
    // Directions are single bits, so doubling visits 1, 2, 4 and so on until DirectionNone, which
    // must stay above the last real direction.
    for (int direction = 1; direction < DirectionNone; direction <<= 1) {
        HexCoord next;
        if (!_engine->Neighbour(DirectionSet(direction), column, row, next)) continue;
        if (_engine->HasFogOfWar(_engine->HexSide(next._x, next._y))) continue;
        // Only neighbours holding a leader are redrawn, and those of a fogged side were already
        // passed over.
        if (_engine->HasLeader(next._x, next._y)) _draw->RedrawHex(next._x, next._y);
    }
    if (nearby) RedrawNearby(column, row);
}

// Scans the clamped box, trims it to the true hex distance and redraws hexes that the enemy has
// spotted. The centre is included, at distance 0.
void ApplWindow::RedrawNearby(int column, int row)
{
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    _engine->ClampRange(column, row, NearbyRange, min_x, max_x, min_y, max_y);
    for (int x = min_x; x <= max_x; ++x) {
        for (int y = min_y; y <= max_y; ++y) {
            if (HexDistance(column, row, x, y) > NearbyRange) continue;
            if (_engine->HasFogOfWar(_engine->HexSide(x, y))) continue;
            if (_engine->SpottedByEnemy(x, y) != 0) _draw->RedrawHex(x, y);
        }
    }
}

void ApplWindow::ShowFireLine(int column1, int row1, int column2, int row2)
{
    // Both ends are reset before the redraws below, so the line is no longer set when its hexes
    // are painted.
    _engine->_fire_from = HexCoord();
    _engine->_fire_to = HexCoord();
    // Play in phases drops the panel's selection after a shot; otherwise the selection is kept and
    // the panel is only written again.
    if ((_engine->_options & OptionPlayInPhases) != 0)
        _hex_info->DeselectAll();
    else
        _hex_info->Output();
    _draw->RedrawLine(column1, row1, column2, row2);
    _draw->RedrawHex(column1, row1);
    _draw->RedrawHex(column2, row2);
}

void ApplWindow::UpdateAfterMelee(int column, int row)
{
    SetModifiedFlag(true);
    _draw->RedrawHexAndNeighbours(column, row);
    RedrawAround(column, row, true);
    // Selecting comes last, so the panel and overlays are built from the stack as the melee left
    // it.
    SelectHex(column, row);
}

void ApplWindow::ClearMelee()
{
    // Taken as a copy, because the hex is still needed for the redraw after the engine has cleared
    // the melee. With no defending hex there is nothing to do.
    const HexCoord hex = _engine->_defending_hex;
    if (hex.IsNone()) return;
    _engine->ClearMelee();
    ClearMarks();
    _draw->RedrawHexAndNeighbours(hex._x, hex._y);
}

// ---------------------------------------------------------------------------------------------
// Reports

void ApplWindow::ReportMessage(const char *text, const char *caption, int column, int row)
{
    XC_TRACE(TraceLevel);
    const ReportScrollPause pause;
    // With results on the map the text goes to the hex and no box is opened, so play isn't held
    // up.
    if (_engine->_on_map_results) {
        _draw->SetHexMessage(String(text != nullptr ? text : ""), column, row);
        return;
    }
    ReportDialog box(ReportDialog::OkTemplate, _report_parent != nullptr ? _report_parent : this,
                     true);
    box.SetAutoCloseTime(_report_time);
    // A test run never waits for a person: its boxes close by themselves.
    box.SetAutoClose(IsOptionSet("continuous") || _test_mode);
    box.SetText(text, caption);
    // The box appears only if the current side's delay reaches SlowReportDelay; below that the
    // report is dropped without a trace on screen.
    if (Delay(_engine->CurrentSide()) >= SlowReportDelay) (void)box.DoModal();
}

// The flag guards against re-entry: the modal box keeps handling events, and a second command
// report arriving meanwhile is discarded, not queued.
void ApplWindow::CommandReport(const char *text, int side)
{
    XC_TRACE(TraceLevel);
    const ReportScrollPause pause;
    if (_continuous || _test_mode || !_command_report_allowed) return;
    _command_report_allowed = false;
    ReportDialog box(ReportDialog::CommandTemplate, this, true);
    // Every side other than the Confederate one gets the Union caption.
    box.SetText(text, side == ConfederateSide ? ConfederateReportCaption : UnionReportCaption);
    (void)box.DoModal();
    _command_report_allowed = true;
}

// Keeps one earlier time only. Going from 3000 to 500 saves 3000 for RestoreReportTime.
void ApplWindow::SetReportTime(int milliseconds)
{
    if (milliseconds == _report_time) return;
    _saved_report_time = _report_time;
    _report_time = milliseconds;
}

void ApplWindow::RestoreReportTime()
{
    _report_time = _saved_report_time;
}

// Redirects report boxes to another parent until PopReportMode. There is one set of saved values,
// so a second push before the pop would overwrite the first.
void ApplWindow::PushReportMode(QWidget *parent, bool force_continuous, int milliseconds)
{
    _saved_report_parent = _report_parent;
    // Saved before the option is changed. Forcing can switch continuous on, but passing false
    // never switches it off: saved true with false stays true.
    _saved_continuous = IsOptionSet("continuous");
    _report_parent = parent;
    (void)SetOption<bool>("continuous", _saved_continuous || force_continuous);
    SetReportTime(milliseconds);
}

void ApplWindow::PopReportMode()
{
    _report_parent = _saved_report_parent;
    (void)SetOption<bool>("continuous", _saved_continuous);
    RestoreReportTime();
}
