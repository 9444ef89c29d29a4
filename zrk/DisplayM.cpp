// The display layer: the View menu and its Highlight submenu, zoom, the wheel, stack stepping and
// the search, organisation and jump dialogs.

#include "zrk/DisplayM.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "common/vulm/lib/Xc.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "info/JumpDialog.h"
#include "src/Ai/Control.h"
#include "src/Base/Phase.h"
#include "zrk/ScrollPause.h"
#include "zrk/Zrk.h"

#include <QEvent>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>

namespace {

using ViewKind = DisplayCommandKind;

// The View menu's commands, ids ascending.
constexpr DisplayCommand DisplayCommandRows[] = {
    {701, "Units Off", ViewKind::ViewFlag, nullptr, 0},
    {702, "Leaders On Top", ViewKind::Setting, "leaders", 0},
    {703, "Unit Bases", ViewKind::Setting, "bases", 0},
    {704, "Carnage", ViewKind::Setting, "carnage", 0},
    {705, "Objectives", ViewKind::ViewFlag, nullptr, 0},
    {706, "Supply Sources", ViewKind::ViewFlag, nullptr, 0},
    {707, "Reachable Hexes", ViewKind::Range, nullptr, Draw::RangeReachable},
    {708, "Visible Hexes", ViewKind::Range, nullptr, Draw::RangeVisibleHexes},
    {709, "Command Range", ViewKind::Range, nullptr, Draw::RangeCommand},
    {710, "Map Labels", ViewKind::Setting, "labels", 0},
    {711, "Full Screen Map", ViewKind::FullScreen, nullptr, 0},
    {712, "2D Map Slopes", ViewKind::Setting, "slopes", 0},
    {713, "Map Contours", ViewKind::Setting, "contours", 0},
    {714, "Map Elevations", ViewKind::ViewFlag, nullptr, 0},
    {715, "Map Coordinates", ViewKind::ViewFlag, nullptr, 0},
    {716, "Map Combat Modifiers", ViewKind::ViewFlag, nullptr, 0},
    {717, "Map Unit Strength", ViewKind::ViewFlag, nullptr, 0},
    {718, "Show Organization...", ViewKind::Dialog, nullptr, 0},
    {719, "Find Leader or Units...", ViewKind::Dialog, nullptr, 0},
    {720, "Jump Dialog...", ViewKind::Dialog, nullptr, 0},
    {721, "A/I Orders", ViewKind::ViewFlag, nullptr, 0},
    {722, "Brigade Colors", ViewKind::Setting, "colors", 0},
    {723, "Trench Values", ViewKind::ViewFlag, nullptr, 0},
    {724, "2D Extreme Zoom-Out View", ViewKind::Zoom, nullptr, 0},
    {725, "2D Zoom-Out View", ViewKind::Zoom, nullptr, 1},
    {726, "2D Normal View", ViewKind::Zoom, nullptr, 2},
    {727, "3D Zoom-Out View", ViewKind::Zoom, nullptr, 3},
    {728, "3D Normal View", ViewKind::Zoom, nullptr, 4},
    {729, "Fire Range", ViewKind::Range, nullptr, Draw::RangeFire},
};

// Compares each row's id with the first id plus its index, then the row count with the width of
// the id range: 729 - 701 + 1 = 29 rows. The count check catches rows missing at the end, which
// the loop alone would accept.
constexpr bool ViewIdsComplete()
{
    for (std::size_t i = 0; i < std::size(DisplayCommandRows); ++i)
        if (DisplayCommandRows[i]._id != DisplayMenu::FirstViewCommand + static_cast<int>(i))
            return false;
    return std::size(DisplayCommandRows) ==
           DisplayMenu::LastViewCommand - DisplayMenu::FirstViewCommand + 1;
}
// FindDisplayCommand indexes the table by id without comparing ids, so a gap or a swapped row
// would silently run another command. This stops the build instead.
static_assert(ViewIdsComplete(), "the View menu holds every id from 701 to 729, in order");

// The Highlight submenu in its menu order.
constexpr int HighlightOrder[] = {808, 801, 812, 802, 803, 804, 805, 814,
                                  813, 809, 810, 807, 806, 811, 816};

// The texts by id - 801 (815 has no menu entry).
constexpr const char *HighlightTexts[] = {
    "Spotted Units",
    "Fired/Fought Units",
    "Moved Units",
    "Routed Units",
    "Disrupted Units",
    "Supply Wagons",
    "Non-Full Strength Units",
    "Fixed Units",
    "Isolated Units",
    "Mixed Unit Stacks",
    "Organization",
    "Low on or Out of Ammo, or Uncrewed",
    "High Fatigue Units",
    "Detached Units",
    nullptr,
    "Commanded Units",
};

// The View flags the map view holds: the check mark and the flip of each.
struct ViewFlag
{
    int _id;
    // Tells whether the menu entry shows a check mark, which need not equal the view's own flag:
    // "Units Off" is checked while units are hidden.
    bool (*_checked)(const Draw &draw);
    void (*_flip)(Draw &draw);
};

// The ids here must match the rows of kind ViewFlag in the command table. Nothing checks this at
// build time: a row without an entry here would do nothing when chosen and would get no check
// mark.
const ViewFlag ViewFlags[] = {
    {701, [](const Draw &d) { return !d.ShowUnits(); },
     [](Draw &d) { d.SetShowUnits(!d.ShowUnits()); }},
    {705, [](const Draw &d) { return d.ShowObjectives(); },
     [](Draw &d) { d.SetShowObjectives(!d.ShowObjectives()); }},
    {706, [](const Draw &d) { return d.ShowSupplySources(); },
     [](Draw &d) { d.SetShowSupplySources(!d.ShowSupplySources()); }},
    {714, [](const Draw &d) { return d.ShowsElevations(); }, [](Draw &d) { d.ToggleElevations(); }},
    {715, [](const Draw &d) { return d.ShowsCoordinates(); },
     [](Draw &d) { d.ToggleCoordinates(); }},
    {716, [](const Draw &d) { return d.ShowsCombatModifiers(); },
     [](Draw &d) { d.ToggleCombatModifiers(); }},
    {717, [](const Draw &d) { return d.ShowsUnitStrength(); },
     [](Draw &d) { d.ToggleUnitStrength(); }},
    {721, [](const Draw &d) { return d.ShowAIOrders(); }, [](Draw &d) { d.ToggleAIOrders(); }},
    {723, [](const Draw &d) { return d.ShowTrenchValues(); },
     [](Draw &d) { d.SetShowTrenchValues(!d.ShowTrenchValues()); }},
};

// Searches linearly, since the flag ids have gaps; null means that the id has no flag, and both
// callers test for it.
const ViewFlag *FindViewFlag(int id)
{
    for (const ViewFlag &flag : ViewFlags)
        if (flag._id == id) return &flag;
    return nullptr;
}

// Walks up the parent chain, starting with the object itself, so the ancestor counts as within
// itself. A null object gives false.
bool IsWithin(const QObject *object, const QObject *ancestor)
{
    for (; object != nullptr; object = object->parent())
        if (object == ancestor) return true;
    return false;
}

} // namespace

std::span<const DisplayCommand> DisplayCommands()
{
    return DisplayCommandRows;
}

// Turns an id into a row by subtraction: 710 - 701 = 9, the "Map Labels" row. Ids outside the
// range give null.
const DisplayCommand *FindDisplayCommand(int id)
{
    if (id < DisplayMenu::FirstViewCommand || id > DisplayMenu::LastViewCommand) return nullptr;
    return &DisplayCommandRows[id - DisplayMenu::FirstViewCommand];
}

std::span<const int> HighlightMenuOrder()
{
    return HighlightOrder;
}

// Null has two causes: an id outside the range, or 815, whose slot 14 is an empty placeholder that
// keeps 816 at slot 15. Callers have to allow for both.
const char *HighlightText(int id)
{
    if (id < DisplayMenu::FirstHighlightCommand || id > DisplayMenu::LastHighlightCommand)
        return nullptr;
    return HighlightTexts[id - DisplayMenu::FirstHighlightCommand];
}

// ---------------------------------------------------------------------------------------------
// DisplayMenu

DisplayMenu::DisplayMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : MeleeMenu(campaign_game, campaign_side, parent)
{
    XC_TRACE(TraceConstructor);
    CommandTable &table = _commands.AddLayer("DisplayMenu");
    // Whole id ranges share one handler and one updater, which look up what to do by id. A new
    // View command therefore needs a table row and a wider range, not a binding of its own.
    table
        .OnCommandRange(FirstViewCommand, LastViewCommand, [this](int id) { OnDisplayCommand(id); })
        .OnUpdateRange(FirstViewCommand, LastViewCommand,
                       [this](CommandUi &update) { OnUpdateDisplay(update); })
        .OnCommandRange(FirstHighlightCommand, LastHighlightCommand,
                        [this](int id) { OnHighlight(id); })
        .OnUpdateRange(FirstHighlightCommand, LastHighlightCommand,
                       [this](CommandUi &update) { OnUpdateHighlight(update); })
        .On(ZoomInCommand, this, &DisplayMenu::OnZoomIn)
        .On(ZoomOutCommand, this, &DisplayMenu::OnZoomOut)
        .On(NextStackCommand, this, &DisplayMenu::OnNextStack)
        .On(PrevStackCommand, this, &DisplayMenu::OnPrevStack);
}

DisplayMenu::~DisplayMenu()
{
    XC_TRACE(TraceConstructor);
}

int DisplayMenu::OnCreate()
{
    XC_TRACE(TraceLevel);
    // The settings redraw the map as the creation applies them, before the start view is set
    // below, and the window's layout as it shows: gathered and drawn once at the start view's
    // level when the map first paints, so that no sheet of another level is converted for a
    // picture nobody sees, and the window shows without waiting for its ground sheet.
    _draw->HoldRedrawsUntilPaint();
    // A failure in the base creation is passed on before the zoom is touched. The hold on redraws
    // has to be in place by now, because this call applies the settings.
    if (MeleeMenu::OnCreate() != 0) return -1;
    // A start level outside 0 to MaxZoom, such as -1, counts as not given, and the stored
    // "initial" option decides instead.
    const bool from_command_line = _initial_view >= 0 && _initial_view <= MaxZoom;
    SetZoom(from_command_line ? _initial_view : OptionValue("initial"));
    return 0;
}

void DisplayMenu::MakeDialogs()
{
    MeleeMenu::MakeDialogs();
    // The dialog is kept for reuse rather than built at each opening. It is given a plain pointer
    // to the engine, which must outlive it, and a callback that leads to OnOrgSelected.
    _org_dialog = std::make_unique<OrgDialog>(
        OrgDialog::TemplateName, this, _engine.get(),
        std::make_unique<ClassCallbackk<DisplayMenu>>(this, &DisplayMenu::OnOrgSelected));
}

// Undoes MakeDialogs in reverse order. OnDisplayFind and OnOrgSelected test for the null pointer
// this leaves behind.
void DisplayMenu::DestroyDialogs()
{
    _org_dialog.reset();
    MeleeMenu::DestroyDialogs();
}

// ---------------------------------------------------------------------------------------------
// The View menu

void DisplayMenu::OnDisplayCommand(int id)
{
    XC_TRACE(TraceLevel);
    const DisplayCommand *command = FindDisplayCommand(id);
    if (command == nullptr) return;
    switch (command->_kind) {
    // The row's key names the option to flip; the same key gives the check mark in
    // OnUpdateDisplay.
    case ViewKind::Setting:
        (void)ToggleOption(command->_key);
        break;
    case ViewKind::FullScreen:
        ToggleFullScreenMap();
        break;
    case ViewKind::Zoom:
        SetZoom(command->_value);
        break;
    case ViewKind::Range:
        // Three of the ranges have handlers of their own, since their hexes are worked out here
        // when the highlight goes on and two of them are refused in certain phases. Visible Hexes,
        // 708, needs just the toggle.
        if (id == ReachableCommand)
            OnReachableHexes();
        else if (id == CommandRangeCommand)
            OnCommandRange();
        else if (id == FireRangeCommand)
            OnFireRange();
        else
            _draw->ToggleRangeHighlight(command->_value);
        break;
    case ViewKind::Dialog:
        // The dialog rows carry no value, so the id picks the dialog, and an id that is neither of
        // the two named opens the jump dialog.
        if (id == OrganizationCommand)
            OnDisplayFind();
        else if (id == SearchCommand)
            OnDisplaySearch();
        else
            OnDisplayJump();
        break;
    case ViewKind::ViewFlag:
        if (const ViewFlag *flag = FindViewFlag(id)) flag->_flip(*_draw);
        break;
    }
}

void DisplayMenu::OnUpdateDisplay(CommandUi &update)
{
    const DisplayCommand *command = FindDisplayCommand(update._id);
    if (command == nullptr) return;
    switch (command->_kind) {
    case ViewKind::Setting:
        update.SetCheck(IsOptionSet(command->_key));
        break;
    case ViewKind::Range:
        // The view holds a single range highlight, so at most one of the range entries is checked
        // at a time.
        update.SetCheck(_draw->RangeHighlight() == command->_value);
        break;
    case ViewKind::FullScreen:
        update.SetCheck(_full_screen_map);
        break;
    case ViewKind::Zoom:
        // Compares with the view's actual level, so the mark is right however the level was
        // reached: by menu, wheel or start view.
        update.SetCheck(_draw->Zoom() == command->_value);
        break;
    case ViewKind::Dialog:
        break;
    case ViewKind::ViewFlag:
        if (const ViewFlag *flag = FindViewFlag(update._id)) update.SetCheck(flag->_checked(*_draw));
        break;
    }
}

void DisplayMenu::SetZoom(int level)
{
    XC_TRACE(TraceLevel);
    // The map is drawn once, at the new level: a paint at the old one first would only be
    // painted over (the rest of the window paints with the map's paint).
    (void)_draw->ChangeZoom(level, HeldModifiers().testFlag(Qt::AltModifier));
}

// Runs the menu command of the next level instead of calling SetZoom, so a step takes the same
// path as a menu choice. From level 2 it runs the command for level 3. This relies on the zoom ids
// rising one by one with their levels.
void DisplayMenu::OnZoomIn()
{
    const int level = _draw->Zoom();
    if (level >= MaxZoom) return;
    (void)_commands.Run(FirstZoomCommand + level + 1);
}

void DisplayMenu::OnZoomOut()
{
    const int level = _draw->Zoom();
    // Level 0 is the farthest view; a step below it would run an id that is not a zoom command.
    if (level <= 0) return;
    (void)_commands.Run(FirstZoomCommand + level - 1);
}

void DisplayMenu::OnMouseWheel(int delta)
{
    if (!IsOptionSet("wheel")) return;
    // Just the sign counts: a delta of 120 and one of 360 both move one level. A delta of 0, as
    // from a purely horizontal turn, does nothing.
    if (delta > 0)
        OnZoomIn();
    else if (delta < 0)
        OnZoomOut();
}

bool DisplayMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The event may arrive at a child of the map view, hence the walk up its parents. The null
    // test covers events that come while there is no map view.
    if (event->type() == QEvent::Wheel && _draw != nullptr && IsWithin(watched, _draw.get())) {
        OnMouseWheel(static_cast<QWheelEvent *>(event)->angleDelta().y());
        // The event is consumed even when the "wheel" option is off, so a turn over the map never
        // reaches the map's own widgets.
        return true;
    }
    return MeleeMenu::eventFilter(watched, event);
}

void DisplayMenu::OnReachableHexes()
{
    // The phase is tested before the toggle, so outside the movement phase the command can neither
    // switch the highlight on nor switch it off.
    if (_engine->CurrentPhase() != MovementPhase) {
        ErrorMessage(ReachableRefusal);
        return;
    }
    _draw->ToggleRangeHighlight(Draw::RangeReachable);
    // The toggle may have turned the highlight off, so the mode is read back and the hexes are
    // worked out just when it is now on. The command and fire ranges follow the same pattern.
    if (_draw->RangeHighlight() == Draw::RangeReachable) HighlightReachableHexes();
}

void DisplayMenu::OnCommandRange()
{
    _draw->ToggleRangeHighlight(Draw::RangeCommand);
    if (_draw->RangeHighlight() == Draw::RangeCommand) HighlightCommandRange();
}

void DisplayMenu::OnFireRange()
{
    // Refused in the melee phase alone, whereas the reachable hexes are refused everywhere but in
    // the movement phase.
    if (_engine->CurrentPhase() == MeleePhase) {
        ErrorMessage(FireRangeRefusal);
        return;
    }
    _draw->ToggleRangeHighlight(Draw::RangeFire);
    if (_draw->RangeHighlight() == Draw::RangeFire) HighlightFireRange();
}

// ---------------------------------------------------------------------------------------------
// The Highlight submenu

void DisplayMenu::OnHighlight(int id)
{
    XC_TRACE(TraceLevel);
    // The organisation entry depends on what is highlighted. With nothing highlighted it starts
    // from the base window's choice; with Alt held it climbs one formation per use; otherwise it
    // clears the highlight.
    if (id == OrganizationHighlightCommand) {
        const Item *highlighted = _draw->HighlightedOrganization();
        if (highlighted == nullptr) {
            ApplWindow::HighlightOrganization();
        } else if (HeldModifiers().testFlag(Qt::AltModifier)) {
            // The formation above; the top of the order of battle has none and stays.
            if (highlighted->_parent != nullptr) _draw->HighlightOrganization(highlighted->_parent);
        } else {
            _draw->HighlightOrganization(nullptr);
        }
        return;
    }
    if (id == CommandedHighlightCommand) {
        // Switching off goes through the view, but switching on goes through ShowPlayerOrgs rather
        // than a plain mode toggle.
        if (_draw->HighlightMode() == ForcesDraw::CommandedUnits)
            _draw->ToggleHighlight(ForcesDraw::NoHighlight);
        else
            ShowPlayerOrgs();
        return;
    }
    // The highlight mode is the id's offset from the first command: "Moved Units", 803, gives mode
    // 2. OnUpdateHighlight uses the same offset, so ids and modes have to change together.
    _draw->ToggleHighlight(id - FirstHighlightCommand);
}

void DisplayMenu::OnUpdateHighlight(CommandUi &update)
{
    update.SetCheck(_draw->HighlightMode() == update._id - FirstHighlightCommand);
}

// ---------------------------------------------------------------------------------------------
// Stepping through the stacks

bool DisplayMenu::RefuseStackStep()
{
    // Returns true when the step is refused, after telling the player why. The first reason that
    // applies ends the test, so a single message appears.
    if (!HasLocalControl()) {
        ErrorMessage(RemoteStackRefusal);
        return true;
    }
    if (_engine->HasFogOfWar(_engine->CurrentSide())) {
        ErrorMessage(FogStackRefusal);
        return true;
    }
    return false;
}

void DisplayMenu::OnNextStack()
{
    XC_TRACE(TraceLevel);
    if (!RefuseStackStep()) NextStack();
}

void DisplayMenu::OnPrevStack()
{
    XC_TRACE(TraceLevel);
    if (!RefuseStackStep()) PrevStack();
}

void DisplayMenu::NextStack()
{
    StepStacks(true);
}

void DisplayMenu::PrevStack()
{
    StepStacks(false);
}

void DisplayMenu::StepStacks(bool forward)
{
    ClearMessage();
    ClearOld();
    // Copied before stepping, because the engine may change its defending hex on the way; the old
    // value is needed below to see whether it did.
    const HexCoord melee = _engine->_defending_hex;
    HexCoord hex;
    {
        // The inner block limits the wait cursor to the search, so it is gone before a message box
        // can open.
        const XcWaitCursor wait;
        // Read once, so that each step of one search uses the same mode.
        const bool move = MoveFireModeState();
        const auto step = [&] {
            return forward ? _engine->NextStack(move) : _engine->PrevStack(move);
        };
        hex = step();
        // Passes over stacks in hexes this player does not command. An empty hex means the engine
        // has no further stack, and it ends the loop before its coordinates are used.
        while (!hex.IsNone() && !CommandsHex(hex._x, hex._y))
            hex = step();
    }
    // If the step changed the defending hex, the old one and its neighbours are redrawn, or its
    // marking could stay on the map. This comes before the test for an empty result, so it also
    // happens when no stack is left.
    if (!melee.IsNone() && _engine->_defending_hex != melee)
        _draw->RedrawHexAndNeighbours(melee._x, melee._y);
    if (hex.IsNone()) {
        (void)MessageBoxX(AllConsideredText, forward ? NextStackCaption : PrevStackCaption, MB_OK);
        return;
    }
    GotoHex(hex._x, hex._y, false);
}

// ---------------------------------------------------------------------------------------------
// The dialogs

void DisplayMenu::OnDisplayFind()
{
    XC_TRACE(TraceLevel);
    if (_org_dialog == nullptr) return;
    const EdgeScrollPause pause;
    _engine->ApplyStrengthPoint();
    // While the dialog is open, OnOrgSelected may already have highlighted a choice. Accepting
    // settles on the final one, and leaving any other way clears it.
    if (_org_dialog->DoModal() == QDialog::Accepted)
        _draw->HighlightOrganization(_org_dialog->Chosen());
    else
        _draw->HighlightOrganization(nullptr);
}

void DisplayMenu::OnOrgSelected()
{
    XC_TRACE(TraceLevel);
    const Item *organisation = _org_dialog != nullptr ? _org_dialog->Chosen() : nullptr;
    HexCoord hex;
    // Position 0 stands both for no choice and for a choice without a counter; in either case the
    // hex is not used and the panel is deselected.
    const int position =
        organisation != nullptr ? _engine->FindCounter(organisation, hex, true) : 0;
    if (position == 0)
        _hex_info->DeselectAll();
    else if (_engine->HexShowsUnits(hex._x, hex._y))
        ShowCounter(hex, position);
    else
        (void)MessageBoxX(NotVisibleText, FindFogCaption, MB_OK);
    // Reached on all three paths, so an organisation without a visible counter is still
    // highlighted, and no choice clears the highlight.
    _draw->HighlightOrganization(organisation);
}

void DisplayMenu::OnDisplaySearch()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    // Done before the dialog opens, so the mode highlight stays off even if the search is
    // cancelled.
    _draw->ToggleHighlight(ForcesDraw::NoHighlight);
    FindDialog dialog(FindDialog::TemplateName, this, _engine.get());
    if (dialog.DoModal() != QDialog::Accepted) return;
    ShowFound(dialog.Chosen());
}

// The tests run from general to particular: nothing found, a side under fog, a formation, then a
// single unit's place on the map. Each ends with its own message or highlight, and a unit that
// passes them all is shown.
void DisplayMenu::ShowFound(const Item *item)
{
    if (item == nullptr) {
        _draw->HighlightOrganization(nullptr);
        (void)MessageBoxX(NotFoundText, FindErrorCaption, MB_OK | MB_ICONWARNING);
        return;
    }
    // Uses the found item's own side, not the side to move, and comes before the formation test so
    // that formations are held back too.
    if (_engine->HasFogOfWar(item->_side)) {
        _draw->HighlightOrganization(nullptr);
        (void)MessageBoxX(ExtremeFogText, FindFogCaption, MB_OK);
        return;
    }
    // A formation is highlighted as a whole and needs no place on the map, so no counter is looked
    // up.
    if (item->IsFormation()) {
        _draw->HighlightOrganization(item);
        return;
    }
    HexCoord hex;
    const int position = _engine->FindCounter(item, hex, false);
    if (position == 0) {
        (void)MessageBoxX(NotOnMapText, FindErrorCaption, MB_OK | MB_ICONWARNING);
        return;
    }
    // Being on the map is not enough: the hex must also show its units, or the search would give
    // away their position.
    if (!_engine->HexShowsUnits(hex._x, hex._y)) {
        (void)MessageBoxX(NotVisibleText, FindFogCaption, MB_OK);
        return;
    }
    ShowCounter(hex, position);
}

// Makes the hex current in the map, the panel and the status line together. The position must be
// at least 1: position 3 selects panel entry 2, while 0 would ask for entry -1. The panel gets its
// hex before the selection, which refers to that hex's units.
void DisplayMenu::ShowCounter(HexCoord hex, int position)
{
    _draw->SetCurrentHex(hex._x, hex._y);
    _draw->ScrollToHex(hex._x, hex._y, false);
    _hex_info->SetHex(hex._x, hex._y);
    // The panel counts from 0, the stack from 1.
    _hex_info->SelectUnit(position - 1);
    // The status line names the hex now current, not the one before the search.
    ShowHexCoordinates(hex._x, hex._y);
}

void DisplayMenu::OnDisplayJump()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    JumpDialog dialog(JumpTemplate, this, _draw.get());
    // Cancelling leaves the view where it was. The chosen point is read below while the dialog
    // object still exists.
    if (RunModal(dialog) != QDialog::Accepted) return;
    // The part the dialog covered is drawn with the map at its new place, not at the old one
    // first.
    _draw->JumpTo(dialog.ChosenPoint());
    RefreshCurrentHex();
    // The view, the hex panel and the status line go to the screen together, before the
    // dialog is taken down.
    _draw->PaintPending();
}
