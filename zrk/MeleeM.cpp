// The melee layer: a melee begun, joined, shown with its odds and resolved.

#include "zrk/MeleeM.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "gr/Draw.h"
#include "info/HexInfo.h"
#include "src/Ai/Control.h"
#include "src/Base/Side.h"
#include "zrk/ReinfM.h"

namespace {

// Returned by MeleeOddsText in place of odds when the unit count is zero or less, with joined left
// false.
constexpr const char *NoAttackers = "No attacking units have been selected";

} // namespace

MeleeMenu::MeleeMenu(bool campaign_game, int campaign_side, QWidget *parent)
    : UnitsMenu(campaign_game, campaign_side, parent)
{
    XC_TRACE(TraceLevel);
    // This layer's commands are added to the map shared along the frame chain. BeginMelee and
    // MeleeStatus are not commands: the map view's mouse actions reach them directly.
    CommandTable &table = _commands.AddLayer("MeleeMenu");
    table.On(BeginMeleeCommand, this, &MeleeMenu::OnBeginMelee);
    table.On(ClearMeleeCommand, this, &MeleeMenu::OnClearMelee);
    table.On(AddToMeleeCommand, this, &MeleeMenu::OnAddToMelee);
    table.On(ResolveMeleeCommand, this, &MeleeMenu::OnResolveMelee);
    table.On(ShowOddsCommand, this, &MeleeMenu::OnShowOdds);
}

MeleeMenu::~MeleeMenu()
{
    XC_TRACE(TraceLevel);
}

// ---------------------------------------------------------------------------------------------
// The commands

void MeleeMenu::OnBeginMelee()
{
    // The menu command declares the melee against the current hex, while a right click passes the
    // pointed hex to the same BeginMelee.
    const HexCoord hex = CurrentHex();
    BeginMelee(hex._x, hex._y);
}

void MeleeMenu::BeginMelee(int column, int row)
{
    XC_TRACE(TraceLevel);
    if (!HasLocalControl()) {
        ErrorMessage("Cannot begin melee when under Remote Control");
        return;
    }
    Control &engine = *Engine();
    // Copied before the command, which can replace the engine's defending hex. Without the copy
    // the hex of an earlier melee could not be found for redrawing.
    const HexCoord before = engine._defending_hex;
    const String refusal = engine.BeginMeleeCommand(column, row);
    // The engine answers with an empty string on success and with the reason otherwise. On a
    // refusal nothing is redrawn and neither the marker nor the selected hex changes.
    if (!refusal.IsEmpty()) {
        ErrorMessage(refusal.Text());
        return;
    }
    // With no earlier melee there is no old hex to redraw. The neighbours are included because
    // attackers stand in the hexes around the defending one.
    if (!before.IsNone()) MapView()->RedrawHexAndNeighbours(before._x, before._y);
    MapView()->SetMeleeMarker(true);
    SelectHex(column, row);
}

void MeleeMenu::OnClearMelee()
{
    XC_TRACE(TraceLevel);
    if (!HasLocalControl()) {
        ErrorMessage("Cannot clear melee when under Remote Control");
        return;
    }
    ClearMelee();
}

void MeleeMenu::OnAddToMelee()
{
    XC_TRACE(TraceLevel);
    if (!HasLocalControl()) {
        ErrorMessage("Cannot add to melee when under Remote Control");
        return;
    }
    ClearMessage();
    const HexCoord hex = CurrentHex();
    // The selection is taken once into a local set, and the same units serve the command check,
    // the engine call and the leader test, even after the marks are cleared.
    const UnitSelectionSet selection = TakeSelection();
    if (!CanCommandUnits(selection._units.data(), selection._count, hex._x, hex._y)) {
        ErrorMessage(NotYourUnits);
        return;
    }
    Control &engine = *Engine();
    const String refusal =
        engine.AddToMeleeCommand(hex._x, hex._y, selection._units.data(), selection._count);
    if (!refusal.IsEmpty()) {
        ErrorMessage(refusal.Text());
        return;
    }
    SetModified(true);
    ClearMarks();
    // Reaction fire is asked for only after the engine has accepted the units, and not when the
    // stack consists of leaders alone.
    if (!engine.AllLeaders(hex._x, hex._y, selection._units.data(), selection._count))
        (void)AskReactionFire(hex._x, hex._y);
}

void MeleeMenu::OnResolveMelee()
{
    XC_TRACE(TraceLevel);
    // A scope object, so the pause lasts through the early returns and through the results box at
    // the end.
    const EdgeScrollPause pause;
    if (!HasLocalControl()) {
        ErrorMessage("Cannot resolve melee when under Remote Control");
        return;
    }
    ClearMessage();
    Control &engine = *Engine();
    // The check comes before anything is changed: a refused resolve leaves the marker, the map and
    // the engine's melee as they were.
    const String refusal = engine.CheckResolve();
    if (!refusal.IsEmpty()) {
        ErrorMessage(refusal.Text());
        return;
    }
    // The hex is copied because the drawing, the messages and the report after ResolveMelee still
    // need it, whatever the engine then does with its own defending hex.
    const HexCoord hex = engine._defending_hex;
    MapView()->SetMeleeMarker(false);
    MapView()->RedrawHex(hex._x, hex._y);
    // The report is fetched once, for ResolveMelee carries out the melee; the message to the other
    // side and the local display both use this one string.
    const String report = engine.ResolveMelee();
    engine.UpdateAfterMelee(hex);
    MeleeEffects(hex._x, hex._y);
    UpdateAfterMelee(hex._x, hex._y);
    // The other side hears of a melee it could see.
    const int watcher = OtherSide(engine.CurrentSide());
    // The sign test must come first, since the watcher is used as an index into the spotting table
    // and OtherSide can give a negative value.
    if (watcher >= 0 && engine._spotted[watcher][hex._x][hex._y] != 0) {
        ModemMelee(hex._x, hex._y);
        ModemHexReport(report.Text(), hex._x, hex._y);
    }
    // The setting chooses between a message on the map, which lets play go on, and a box the
    // player has to close.
    if (engine._on_map_results)
        MapView()->SetHexMessage(report, hex._x, hex._y);
    else
        (void)MessageBoxX(report.Text(), "Melee Results", MB_OK);
}

void MeleeMenu::OnShowOdds()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    int odds = 0;
    const String text = Engine()->ShowOdds(odds);
    (void)MessageBoxX(text.Text(), "Melee Odds", MB_OK);
}

// ---------------------------------------------------------------------------------------------
// The mouse

bool MeleeMenu::IsMeleeTarget(int from_column, int from_row, int to_column, int to_row)
{
    DirectionSet direction;
    direction.FromNeighbour(from_column, from_row, to_column, to_row);
    // Anything but a step to a neighbouring hex ends here, so a click on the current hex itself or
    // on a distant one is not melee.
    if (!direction.IsValid() || direction.IsEmpty()) return false;
    const Control &engine = *Engine();
    // Both hexes are checked against the map before the engine is asked about their contents,
    // because a neighbour of an edge hex can lie outside.
    if (!engine.IsOnMap(to_column, to_row) || !engine.IsOnMap(from_column, from_row)) return false;
    if (engine.CostFlag(to_column, to_row)) return true;
    if (engine.HexShowsUnits(to_column, to_row) || engine.IsInContact(to_column, to_row)) {
        // For a hex that shows units or is in contact the sides alone decide, and the last test is
        // not reached. An attacker hex without a side gives a negative value and so no melee.
        const int attacker = engine.HexSide(from_column, from_row);
        return attacker >= 0 && engine.HexSide(to_column, to_row) == OtherSide(attacker);
    }
    // A hex that shows no units still counts when the melee has already been declared against it,
    // so further attackers can be committed by clicking.
    return engine._defending_hex == HexCoord(to_column, to_row);
}

void MeleeMenu::MeleeStatus()
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    ClearMessage();
    const HexCoord from = CurrentHex();
    const HexCoord to = TargetHex();
    const UnitSelectionSet selection = TakeSelection();
    if (!CanCommandUnits(selection._units.data(), selection._count, from._x, from._y)) {
        ErrorMessage(NotYourUnits);
        return;
    }
    Control &engine = *Engine();
    // In phase 0 a click on an enemy hex without defenders is carried out as a move. The melee is
    // cleared first, so no declared attack is left behind by the advance.
    if (engine.CurrentPhase() == 0 &&
        engine.EntersUndefendedEnemyHex(from._x, from._y, to._x, to._y, selection._units.data(),
                                        selection._count)) {
        ClearMelee();
        (void)Move(to._x, to._y);
        return;
    }
    bool joined = false;
    const String text = MeleeOddsText(from._x, from._y, selection._units.data(), selection._count,
                                      to._x, to._y, joined);
    // The map is brought up to date before the box opens, so the player reads the odds with the
    // marker in place. Reaction fire is asked for after the box is closed.
    if (joined) {
        MapView()->SetMeleeMarker(true);
        ClearMarks();
        MapView()->RedrawHexAndNeighbours(from._x, from._y);
        SetModified(true);
    }
    (void)MessageBoxX(text.Text(), "Melee Status", MB_OK);
    if (joined && !engine.AllLeaders(from._x, from._y, selection._units.data(), selection._count))
        (void)AskReactionFire(from._x, from._y);
}

String MeleeMenu::MeleeOddsText(int from_column, int from_row, const int *units, int count,
                                int to_column, int to_row, bool &joined)
{
    joined = false;
    Control &engine = *Engine();
    const HexCoord before = engine._defending_hex;
    // A melee already declared against this target is kept, with the attackers committed to it.
    // Another target, or none so far, makes a new declaration, and its refusal becomes the whole
    // text.
    if (before.IsNone() || before != HexCoord(to_column, to_row)) {
        const String refusal = engine.BeginMeleeCommand(to_column, to_row);
        if (!refusal.IsEmpty()) return refusal;
        if (!before.IsNone()) MapView()->RedrawHexAndNeighbours(before._x, before._y);
    }
    if (count <= 0) return NoAttackers;
    joined = true;
    String text;
    for (int i = 0; i < count; ++i) {
        // Units are added one at a time so that a refusal names its own reason and does not stop
        // the rest. With three units and the second refused, the text has one line and joined ends
        // false.
        const String refusal = engine.AddToMeleeCommand(from_column, from_row, &units[i], 1);
        if (refusal.IsEmpty()) continue;
        text += refusal;
        text += "\n";
        joined = false;
    }
    if (!joined) {
        // When no melee was declared before this call, the one begun above is withdrawn again, so
        // a failed attempt does not leave a declaration behind.
        if (before.IsNone())
            engine.ClearMelee();
        else
            RefreshCurrentHex();
        return text;
    }
    int odds = 0;
    return engine.ShowOdds(odds);
}
