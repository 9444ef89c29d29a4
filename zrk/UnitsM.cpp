// The command table and the moves of the unit commands layer.

#include "zrk/UnitsM.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Side.h"
#include "zrk/ReinfM.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// What a command does after the engine accepted it, in the row's order.
enum class Step {
    // Must stay first and so equal to 0: a row that lists fewer than eight steps has the rest of
    // its array value-initialised to 0, which OnUnitCommand reads as the end of the list.
    End,
    MarkChanged,
    RangeRefresh,
    ClearMarks,
    Output,
    ShowHexUnselected,
    RedrawHex,
    RedrawNearby,
    HexUpdate,
    HexContents,
    HexValue,
    ReactionFire,
    ReactionFireUnlessLeaders,
};

// The question a command asks before it acts.
enum class Ask { None, Spike, Remove };

using EngineCommand = String (Move::*)(int x, int y, const int *positions, int count);

// One row drives one command from start to finish: OnUnitCommand checks control, asks the
// question, calls the engine operation and then walks the steps, so a new command of this shape
// needs a row here and no handler.
struct CommandRow
{
    // Must be unique in the table, because FindRow stops at the first match and a second row with
    // the same id would never be reached.
    int _id;
    const char *_remote_refusal;
    // Takes the hex, then the selected units numbered from 1 and their count. An empty result
    // means the engine accepted the command; anything else is the refusal shown to the player.
    EngineCommand _operation;
    Ask _ask;
    // Run from left to right up to the first End. A row with all eight places filled needs no End,
    // since the loop then stops with the array.
    std::array<Step, 8> _steps;
};

constexpr const char *MoveRefusalText = "Cannot move units while under Remote Control";

using S = Step;
// The hex update comes before the reaction fire, so the new facing has been sent on before any
// shot is worked out. The other step lists that ask for reaction fire keep the same order.
constexpr std::array<Step, 8> TurnSteps = {S::Output,     S::RangeRefresh,
                                           S::RedrawHex,  S::RedrawNearby,
                                           S::HexUpdate,  S::ReactionFireUnlessLeaders,
                                           S::MarkChanged};
constexpr std::array<Step, 8> WorksSteps = {S::MarkChanged, S::Output,    S::RangeRefresh,
                                            S::RedrawHex,   S::HexUpdate, S::ReactionFire};
constexpr std::array<Step, 8> GunSteps = {S::MarkChanged, S::Output, S::RedrawHex, S::HexUpdate,
                                          S::ReactionFire};
// Asks for no reaction fire, unlike the turn, works and gun steps.
constexpr std::array<Step, 8> OrderSteps = {S::RedrawHex, S::HexUpdate, S::MarkChanged};

// The rows may stand in any order, since they are found by id.
const CommandRow CommandRows[] = {
    {UnitsMenu::ToTopCommand,
     "Cannot change units while under Remote Control",
     &Move::ToTopOfStackCommand,
     Ask::None,
     {S::MarkChanged, S::RangeRefresh, S::ClearMarks, S::HexContents}},
    {UnitsMenu::ToBottomCommand,
     "Cannot change units while under Remote Control",
     &Move::ToBottomOfStackCommand,
     Ask::None,
     {S::MarkChanged, S::ClearMarks, S::HexContents}},
    {UnitsMenu::ClockwiseCommand, MoveRefusalText, &Move::TurnClockwiseCommand, Ask::None,
     TurnSteps},
    {UnitsMenu::CounterclockwiseCommand, MoveRefusalText, &Move::TurnCounterclockwiseCommand,
     Ask::None, TurnSteps},
    {UnitsMenu::AboutFaceCommand, MoveRefusalText, &Move::AboutFaceCommand, Ask::None, TurnSteps},
    {UnitsMenu::FormationCommand,
     "Cannot change formation while under Remote Control",
     &Move::ChangeFormationCommand,
     Ask::None,
     {S::MarkChanged, S::Output, S::RangeRefresh, S::RedrawHex, S::HexUpdate,
      S::ReactionFireUnlessLeaders}},
    {UnitsMenu::EntrenchCommand, "Cannot toggle entrenchments while under Remote Control",
     &Move::MakeEntrenchmentsCommand, Ask::None, WorksSteps},
    {UnitsMenu::RepairBridgeCommand, "Cannot make repair while under Remote Control",
     &Move::RepairBridgeCommand, Ask::None, WorksSteps},
    {UnitsMenu::SkirmishersCommand,
     "Cannot change Skirmishers while under Remote Control",
     &Move::DeploySkirmishersCommand,
     Ask::None,
     {S::MarkChanged, S::Output, S::RangeRefresh, S::RedrawHex, S::RedrawNearby, S::HexUpdate,
      S::ReactionFire}},
    {UnitsMenu::RecrewCommand, "May not recrew units under Remote Control",
     &Move::RecrewBatteryCommand, Ask::None, GunSteps},
    {UnitsMenu::SpikeCommand, "May not spike units under Remote Control",
     &Move::SpikeBatteryCommand, Ask::Spike, GunSteps},
    {UnitsMenu::RemoveCommand,
     "May not remove units under Remote Control",
     &Move::RemoveFromMapCommand,
     Ask::Remove,
     {S::MarkChanged, S::ShowHexUnselected, S::RedrawHex, S::HexContents, S::HexValue}},
    {UnitsMenu::ForwardCommand, MoveRefusalText, &Move::MoveForwardCommand, Ask::None, OrderSteps},
    {UnitsMenu::BackwardCommand, MoveRefusalText, &Move::MoveBackwardCommand, Ask::None,
     OrderSteps},
};

// Returns null for an id without a row, which the caller has to test. The pointer refers to the
// static table and stays valid.
const CommandRow *FindRow(int id)
{
    for (const CommandRow &row : CommandRows)
        if (row._id == id) return &row;
    return nullptr;
}

// The keypad keys' directions, 1601 to 1606.
constexpr std::array<int, 6> KeypadDirections = {16, 8, 4, 32, 1, 2};

} // namespace

// The same table that describes the commands also registers them, so each row is connected here by
// its id. The commands that do not fit the common sequence get handlers of their own below the
// loop.
UnitsMenu::UnitsMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : PhaseMenu(campaign_game, campaign_side, parent)
{
    XC_TRACE(TraceLevel);
    CommandTable &table = _commands.AddLayer("UnitsMenu");
    for (const CommandRow &row : CommandRows) {
        // Captured by value, because the handler runs long after the loop and its row reference
        // are gone.
        const int id = row._id;
        table.OnCommand(id, [this, id] { OnUnitCommand(id); });
    }
    table.On(ArtilleryCommand, this, &UnitsMenu::OnArtDialog);
    table.On(UndoCommand, this, &UnitsMenu::OnUndoMovement);
    table.OnCommandRange(FirstKeypadCommand, LastKeypadCommand,
                         [this](int id) { OnKeypadMove(id); });
    table.On(SelectionCommand, this, &UnitsMenu::UnitSelection);
}

UnitsMenu::~UnitsMenu()
{
    XC_TRACE(TraceLevel);
}

// ---------------------------------------------------------------------------------------------
// What every command works on

HexCoord UnitsMenu::CurrentHex() const
{
    return MapView()->CurrentHex();
}

HexCoord UnitsMenu::TargetHex() const
{
    return MapView()->PointedHex();
}

// The panel counts list positions from 0 and the engine counts units from 1, so positions 0 and 3
// come out as units 1 and 4. Code that hands the numbers back to the panel side has to decrement
// them first, as Move and MoveColumn do.
UnitSelectionSet UnitsMenu::TakeSelection() const
{
    UnitSelectionSet selection;
    const std::vector<int> indices = Panel()->SelectedIndices(MaxSelection);
    // Keeps the copy inside the fixed array even if the panel returns more than was asked for.
    // Slots from _count on stay 0 and are not unit numbers.
    selection._count = std::min(static_cast<int>(indices.size()), MaxSelection);
    std::copy_n(indices.begin(), selection._count, selection._units.begin());
    IncrementEach(selection._units.data(), selection._count);
    return selection;
}

bool UnitsMenu::AskReactionFire(int column, int row)
{
    return CheckTripFire(column, row, true);
}

void UnitsMenu::ReportMineHit()
{
    ShowMineHit();
}

bool UnitsMenu::AltHeld()
{
    return HeldModifiers().testFlag(Qt::AltModifier);
}

// Runs the selection change again for the reachable and fire highlights, and leaves any other
// highlight alone.
void UnitsMenu::RefreshRangeHighlight()
{
    const int range = MapView()->RangeHighlight();
    if (range == Draw::RangeReachable || range == Draw::RangeFire) SelectionChanged();
}

// ---------------------------------------------------------------------------------------------
// The command table

void UnitsMenu::OnUnitCommand(int id)
{
    // The method is public, so an id outside the table is possible and is ignored without a
    // message.
    const CommandRow *row = FindRow(id);
    if (row == nullptr) return;
    XC_TRACE(TraceLevel);
    // Lives until the method returns, so it also covers the time a message box is open.
    const EdgeScrollPause pause;
    if (!HasLocalControl()) {
        ErrorMessage(row->_remote_refusal);
        return;
    }
    ClearMessage();
    // The removal question comes before the selection is read and checked, whereas the spike
    // question below waits until the units are known to be under the player's command.
    if (row->_ask == Ask::Remove) {
        ClearOld();
        if (MessageBoxX("OK to remove selected units from map?", "Remove Dialog",
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // Read once, so that the engine call and every later step work on the same hex.
    const HexCoord hex = CurrentHex();
    UnitSelectionSet selection = TakeSelection();
    if (!CanCommandUnits(selection._units.data(), selection._count, hex._x, hex._y)) {
        ErrorMessage(NotYourUnits);
        return;
    }
    if (row->_ask == Ask::Spike &&
        MessageBoxX("OK to spike selected artillery units?", "Confirm Spike", MB_OKCANCEL) != IDOK)
        return;
    Control &engine = *Engine();
    const String refusal =
        (engine.*(row->_operation))(hex._x, hex._y, selection._units.data(), selection._count);
    // A refused command ends here, before any step has marked the game changed, redrawn or sent
    // anything.
    if (!refusal.IsEmpty()) {
        ErrorMessage(refusal.Text());
        return;
    }
    for (const Step step : row->_steps) {
        switch (step) {
        case Step::End:
            return;
        case Step::MarkChanged:
            SetModified(true);
            break;
        case Step::RangeRefresh:
            RefreshRangeHighlight();
            break;
        case Step::ClearMarks:
            ClearMarks();
            break;
        case Step::Output:
            Panel()->Output();
            break;
        case Step::ShowHexUnselected:
            Panel()->SetHex(hex._x, hex._y);
            break;
        case Step::RedrawHex:
            MapView()->RedrawHex(hex._x, hex._y);
            break;
        case Step::RedrawNearby:
            RedrawNearby(hex._x, hex._y);
            break;
        case Step::HexUpdate:
            ModemHexUpdate(hex._x, hex._y);
            break;
        case Step::HexContents:
            ModemHexContents(hex._x, hex._y);
            break;
        case Step::HexValue:
            ModemHexValue(hex._x, hex._y);
            break;
        case Step::ReactionFire:
            (void)AskReactionFire(hex._x, hex._y);
            break;
        // The selection still holds the numbers taken before the command, so this step suits
        // operations that leave the order of the stack alone.
        case Step::ReactionFireUnlessLeaders:
            if (!engine.AllLeaders(hex._x, hex._y, selection._units.data(), selection._count))
                (void)AskReactionFire(hex._x, hex._y);
            break;
        }
    }
}

void UnitsMenu::OnUndoMovement()
{
    XC_TRACE(TraceLevel);
    Control &engine = *Engine();
    const int side = engine.CurrentSide();
    // Taking moves back is the local player's business only, and never the computer
    // opponent's side.
    if (!HasLocalControl() || engine.SideAIMode(side) == AI::ModeAutomatic) {
        ErrorMessage(MoveRefusalText);
        return;
    }
    // It is the opponent's fog of war that counts here, not that of the side taking its move back.
    if (engine.HasFogOfWar(OtherSide(side))) {
        ErrorMessage("No movement undo when FOW is in effect");
        return;
    }
    if (Mode() != ModeOff) {
        ErrorMessage("No movement undo when using modems");
        return;
    }
    // The record ends with the move marks (another hex made current, a shot, the phase's end):
    // a silent no-op would look like a refused key.
    if (!engine.HasUndo()) {
        ErrorMessage("No movement to undo");
        return;
    }
    // A refusal met by the move taken back no longer holds: the line shows the title again.
    ClearMessage();
    // The hexes are read first, while the engine still holds its record, and redrawn last, when
    // the units are back in place. Clearing the record afterwards makes a second undo end at the
    // HasUndo test above.
    List<HexCoord> hexes;
    engine.UndoHexes(hexes);
    engine.UndoMovement();
    engine.ClearUndo();
    MapView()->RedrawHexes(hexes);
    const HexCoord hex = CurrentHex();
    SelectHex(hex._x, hex._y);
}

// Local control and command of the units are not tested here, because Move does both. With Alt
// held the key therefore starts a column move.
void UnitsMenu::OnKeypadMove(int id)
{
    if (id < FirstKeypadCommand || id > LastKeypadCommand) return;
    ClearMessage();
    const HexCoord hex = CurrentHex();
    HexCoord next;
    // The id's distance from 1601 is the index, so 1603 gives index 2 and direction 4. The range
    // test above keeps the index within the six entries.
    const int direction = KeypadDirections[static_cast<std::size_t>(id - FirstKeypadCommand)];
    if (!Engine()->Neighbour(DirectionSet(direction), hex._x, hex._y, next)) return;
    if (!Engine()->IsOnMap(next._x, next._y)) return;
    (void)Move(next._x, next._y);
}

// ---------------------------------------------------------------------------------------------
// Moves

bool UnitsMenu::Move(int column, int row)
{
    XC_TRACE(TraceLevel);
    if (!HasLocalControl()) {
        ErrorMessage(MoveRefusalText);
        return false;
    }
    // Tested after local control, because MoveColumn does not test that itself.
    if (AltHeld()) return MoveColumn(column, row);
    const HexCoord from = CurrentHex();
    UnitSelectionSet selection = TakeSelection();
    if (!CanCommandUnits(selection._units.data(), selection._count, from._x, from._y)) {
        ErrorMessage(NotYourUnits);
        return false;
    }
    Control &engine = *Engine();
    // Taken before the move so that it can be compared at the end. If the old hex had 10 and now
    // has 6, reaction fire is asked for at the new hex; if it still has 10, none is.
    const int strength = engine.StackStrength(from._x, from._y, false);
    String captures;
    const String refusal = engine.MoveUnits(from._x, from._y, column, row, selection._units.data(),
                                            selection._count, captures);
    if (!refusal.IsEmpty()) {
        RedrawAround(from._x, from._y, false);
        ErrorMessage(refusal.Text());
        return false;
    }
    SetModified(true);
    MovementSoundFor(column, row, selection._units.data(), selection._count);
    // The numbers go back to positions from 0 before SelectUnits marks them in the new hex.
    DecrementEach(selection._units.data(), selection._count);
    SelectUnits(column, row, selection._units.data(), selection._count);
    RedrawAround(from._x, from._y, false);
    RedrawAround(column, row, true);
    ModemMove(from._x, from._y, column, row);
    if (engine.IsOnMap(_torpedo_hex._x, _torpedo_hex._y)) ReportMineHit();
    CaptureMessage(captures, column, row);
    // The dialog may not exist, and its list is filled again only while a battery is selected in
    // it.
    if (_art_dialog && _art_dialog->SelectedBattery()) (void)_art_dialog->Refresh();
    if (engine.StackStrength(from._x, from._y, false) != strength)
        (void)AskReactionFire(column, row);
    return true;
}

// The first step is made with the selection, and the loop then lets the engine bring up the rest
// of the column one step at a time. The caller must have checked local control. False means that
// the column did not start.
bool UnitsMenu::MoveColumn(int column, int row)
{
    XC_TRACE(TraceLevel);
    HexCoord from = CurrentHex();
    HexCoord to(column, row);
    String captures;
    UnitSelectionSet selection = TakeSelection();
    if (!CanCommandUnits(selection._units.data(), selection._count, from._x, from._y)) {
        ErrorMessage(NotYourUnits);
        return false;
    }
    Control &engine = *Engine();
    const int first_strength = engine.StackStrength(from._x, from._y, false);
    String text;
    engine.StartColumnMove(text, from._x, from._y, to._x, to._y, selection._units.data(),
                           selection._count, captures);
    if (!text.IsEmpty()) {
        ErrorMessage(text.Text());
        return false;
    }
    // A column move may start with nothing selected; the sound is then chosen by the hex alone.
    if (selection._count > 0)
        MovementSoundFor(to._x, to._y, selection._units.data(), selection._count);
    else
        MovementSoundAt(to._x, to._y);
    SetModified(true);
    DecrementEach(selection._units.data(), selection._count);
    SelectUnits(to._x, to._y, selection._units.data(), selection._count);
    RedrawAround(from._x, from._y, false);
    RedrawAround(to._x, to._y, true);
    ModemMove(from._x, from._y, to._x, to._y);
    CaptureMessage(captures, to._x, to._y);
    if (engine.StackStrength(from._x, from._y, false) != first_strength)
        (void)AskReactionFire(to._x, to._y);
    // The engine rewrites from and to on each pass. A refusal here is shown and ends the column,
    // but the method still returns true, because the first step has already been made.
    for (;;) {
        const int strength =
            engine.IsOnMap(from._x, from._y) ? engine.StackStrength(from._x, from._y, false) : 0;
        // Emptied on each pass so that captures already reported are not shown again at the next
        // hex.
        captures = String();
        engine.NextColumnStep(text, from, to, captures);
        if (!text.IsEmpty()) {
            ErrorMessage(text.Text());
            break;
        }
        // A coordinate of -1 is the engine's sign that no further step follows.
        if (from._x == -1 || from._y == -1) break;
        MapView()->RedrawHex(to._x, to._y);
        ModemHexContents(to._x, to._y);
        CaptureMessage(captures, to._x, to._y);
        if (engine.StackStrength(from._x, from._y, false) != strength)
            (void)AskReactionFire(to._x, to._y);
    }
    // The loop can end before its own redraw, so the last hex is drawn and sent once more if it
    // lies on the map.
    if (engine.IsOnMap(to._x, to._y)) {
        MapView()->RedrawHex(to._x, to._y);
        ModemHexContents(to._x, to._y);
    }
    return true;
}

void UnitsMenu::MoveToClickedHex()
{
    XC_TRACE(TraceLevel);
    if (!HasLocalControl()) {
        ErrorMessage(MoveRefusalText);
        return;
    }
    if (AltHeld())
        MoveColumnAlongPath();
    else
        MoveAlongPath();
}

void UnitsMenu::MoveAlongPath()
{
    (void)PathMove(false);
}

void UnitsMenu::MoveColumnAlongPath()
{
    (void)PathMove(true);
}

// Finds a path and walks it hex by hex. Move and MoveColumn read the current hex and selection
// afresh, so the walk relies on each step leaving the moved units selected in their new hex.
bool UnitsMenu::PathMove(bool column)
{
    XC_TRACE(TraceLevel);
    ClearMessage();
    ClearOld();
    const HexCoord from = CurrentHex();
    const HexCoord to = TargetHex();
    UnitSelectionSet selection = TakeSelection();
    const bool commands =
        CanCommandUnits(selection._units.data(), selection._count, from._x, from._y);
    // A column may go without a selection if the commander has control, so command is tested first
    // there. An ordinary move needs units, and an empty selection gets its own message before
    // command is considered.
    if (column) {
        if (!commands) {
            ErrorMessage(NotYourUnits);
            return false;
        }
        if (selection._count == 0 && !CommanderHasControl()) {
            ErrorMessage("No units have been selected");
            return false;
        }
    } else {
        if (selection._count == 0) {
            ErrorMessage("No units have been selected");
            return false;
        }
        if (!commands) {
            ErrorMessage(NotYourUnits);
            return false;
        }
        // A neighbouring hex needs no path search.
        if (HexDistance(from, to) == 1) return Move(to._x, to._y);
    }
    List<HexCoord> path;
    // A column's path is searched for its first selected unit alone: three selected units pass 1,
    // none passes 0.
    const int searched = column ? std::min(selection._count, 1) : selection._count;
    const int length = Engine()->FindPath(from._x, from._y, to._x, to._y, selection._units.data(),
                                          searched, path, PathTimeLimit);
    if (length <= 0) {
        ErrorMessage("There is no direct path to specified hex");
        return false;
    }
    ListIterator<HexCoord> it(path);
    for (const ListNode<HexCoord> *node = it.Next(); node != nullptr; node = it.Next()) {
        const HexCoord step = node->_value;
        // The path can contain the starting hex, which is not a step.
        if (step == from) continue;
        const bool moved = column ? MoveColumn(step._x, step._y) : Move(step._x, step._y);
        // The units stay where the last successful step left them; earlier steps are not taken
        // back.
        if (!moved) return false;
    }
    return true;
}

void UnitsMenu::CaptureMessage(const String &text, int column, int row)
{
    if (text.IsEmpty()) return;
    ClearOld();
    static constexpr const char *Prefix = "Captured: ";
    // The prefix has 10 characters, so 512 - 1 - 10 leaves 501 for the names.
    const std::size_t room = CaptureBufferSize - 1 - std::strlen(Prefix);
    std::string names = text.Text();
    // With 600 characters and separators at 480 and 510, the search backwards from 501 finds 480
    // and the report becomes 490 long. Without a usable separator the text is cut at 501, in the
    // middle of a name if need be.
    if (names.size() > room) {
        // Cut at the end of the last whole name that fits, when one does.
        const std::size_t at = names.rfind(" / ", room);
        names.resize(at != std::string::npos && at > 0 ? at : room);
    }
    const std::string report = Prefix + names;
    MapView()->SetHexMessage(String(report.c_str()), column, row);
    ModemLosses();
}
