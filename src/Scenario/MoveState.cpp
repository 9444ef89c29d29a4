// The unit state commands of the movement phase: facing, formation, works, bridge repair,
// skirmishers, recrewing and spiking guns, leaving the map, placing arrivals, order in a hex.

#include "common/addons/lib/Logging.h"
#include "src/Scenario/Move.h"

#include <algorithm>

namespace {

int Kind(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

// Gives an arm to combat units only; leaders, wagons and gunboats read as ArmNone and fail every
// arm test below.
int Arm(const Counter &counter)
{
    return Kind(counter) == ItemUnit ? counter._item->Arm() : ArmNone;
}

bool IsCombatUnit(const Counter &counter)
{
    return Kind(counter) == ItemUnit;
}

// Depends on the item and not on its kind, so callers that mean batteries alone must exclude
// gunboats themselves, as RemoveFromMap does.
bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

bool IsFootOrHorse(const Counter &counter)
{
    return Arm(counter) == ArmInfantry || Arm(counter) == ArmCavalry;
}

// Kinds of facing change.
constexpr int TurnOne = 0;
// Two hexsides the same way, priced as two single turns.
constexpr int TurnWheel = 1;
constexpr int TurnAbout = 2;

} // namespace

// ---- facing

bool Move::CheckTurn(int x, int y, const int *positions, int count, int kind)
{
    // The one rule check behind both the CanTurn family and Turn, so what the queries allow and
    // what the commands do stay the same. Callers must run ValidSelection first, since the
    // positions are used here without a test.
    if (count == 0)
        return Refuse(kind == TurnAbout ? MoveRefusal::NoneToAboutFace : MoveRefusal::NoneToFace);
    if (CurrentPhase() != 0) return Refuse(MoveRefusal::FacingPhase);
    const int side = HexSide(x, y);
    if (side != CurrentSide()) return Refuse(MoveRefusal::FacingSide);
    for (const Counter *counter : Selected(x, y, positions, count)) {
        // Stops a side's own guns that have no crew. Captured guns, whose item belongs to the
        // other side, pass this test, and the next one then refuses them a single turn if they
        // were overrun.
        if (counter->IsUncrewed() && counter->_item->_side == side)
            return Refuse(MoveRefusal::FacingUncrewed);
        if (kind == TurnOne && counter->IsUncrewed() && counter->Has(CounterOverrun))
            return Refuse(MoveRefusal::FacingOverrun);
        if (counter->Has(CounterBuildingWorks)) return Refuse(MoveRefusal::FacingEntrenching);
        if (counter->Has(CounterRepairingBridge)) return Refuse(MoveRefusal::FacingRepairing);
        if (counter->Has(CounterEmplaced)) return Refuse(MoveRefusal::Emplaced);
        // Leaders and wagons turn free, so they skip the points, fired and melee tests. They have
        // still had to pass the tests for works, repair and emplacement.
        if (!IsCombatUnit(*counter) && Kind(*counter) != ItemGunboat) continue;
        int cost = kind == TurnAbout ? AboutFaceCost(*counter) : FacingCost(*counter);
        // Doubled after the weather is in the cost, just as Turn charges it. With a facing cost of
        // 2, a wheel costs 4, so a unit that has used 9 of 12 is refused.
        if (kind == TurnWheel) cost *= 2;
        // Checked even before anything is spent: a turn is not a first step.
        if (MovementAllowance(*counter) < counter->_movement_used + cost)
            return Refuse(MoveRefusal::AllowanceExceeded);
        if (counter->Has(CounterFired)) return Refuse(MoveRefusal::Fired);
        if (counter->Has(CounterMeleed)) return Refuse(MoveRefusal::Meleed);
    }
    return true;
}

bool Move::CanTurn(int x, int y, const int *positions, int count)
{
    return ValidSelection(x, y, positions, count) && CheckTurn(x, y, positions, count, TurnOne);
}

bool Move::CanWheel(int x, int y, const int *positions, int count)
{
    return ValidSelection(x, y, positions, count) && CheckTurn(x, y, positions, count, TurnWheel);
}

bool Move::CanAboutFace(int x, int y, const int *positions, int count)
{
    return ValidSelection(x, y, positions, count) && CheckTurn(x, y, positions, count, TurnAbout);
}

// Carries out every kind of facing change in a fixed order: check, undo record, payment, rotation,
// stack order, contacts. The clockwise flag has no effect on an about-face.
bool Move::Turn(int x, int y, const int *positions, int count, int kind, bool clockwise)
{
    if (!ValidSelection(x, y, positions, count) || !CheckTurn(x, y, positions, count, kind))
        return false;
    // The snapshot follows the checks so that a refused turn leaves the record as it was.
    UndoSnapshot(x, y);
    const int hexsides = kind == TurnWheel ? 2 : 1;
    for (Counter *counter : Selected(x, y, positions, count)) {
        // Must skip the same counters as CheckTurn does, or one would be charged that was not
        // tested for points.
        if (!IsCombatUnit(*counter) && Kind(*counter) != ItemGunboat) continue;
        PayMovement(*counter, x, y,
                    kind == TurnAbout ? AboutFaceCost(*counter) : FacingCost(*counter) * hexsides);
    }
    if (kind == TurnAbout)
        TurnAboutUnits(x, y, positions, count);
    else if (kind == TurnOne && clockwise)
        TurnUnitsClockwise(x, y, positions, count);
    else if (kind == TurnOne)
        TurnUnitsCounterClockwise(x, y, positions, count);
    else
        WheelUnits(x, y, positions, count, clockwise);
    // Comes after the rotation because the positions describe the stack as it was selected.
    // Reordering first would let them point at other counters.
    RestackUnits(x, y, positions, count);
    MarkScreenContacts(x, y, CurrentSide());
    return true;
}

// Does only the rotation; checks, undo and payment belong to Turn, which must have run them first.
void Move::WheelUnits(int x, int y, const int *positions, int count, bool clockwise)
{
    for (Counter *counter : Selected(x, y, positions, count)) {
        // Wagons do not wheel; leaders turn free with the rest.
        if (Kind(*counter) == ItemSupply) continue;
        // There is no double turn on a counter, so the single turn is made twice, matching the
        // doubled price.
        for (int i = 0; i < 2; ++i) {
            if (clockwise)
                counter->TurnClockwise();
            else
                counter->TurnCounterClockwise();
        }
    }
}

bool Move::TurnClockwise(int x, int y, const int *positions, int count)
{
    return Turn(x, y, positions, count, TurnOne, true);
}

bool Move::TurnCounterclockwise(int x, int y, const int *positions, int count)
{
    return Turn(x, y, positions, count, TurnOne, false);
}

bool Move::WheelClockwise(int x, int y, const int *positions, int count)
{
    return Turn(x, y, positions, count, TurnWheel, true);
}

bool Move::WheelCounterclockwise(int x, int y, const int *positions, int count)
{
    return Turn(x, y, positions, count, TurnWheel, false);
}

bool Move::AboutFace(int x, int y, const int *positions, int count)
{
    // The last argument is a filler; the turn about is chosen before the direction is looked at.
    return Turn(x, y, positions, count, TurnAbout, true);
}

// The command forms wrap the bool of the plain method in a String through CommandResult and add no
// rules of their own.
String Move::TurnClockwiseCommand(int x, int y, const int *positions, int count)
{
    return CommandResult(TurnClockwise(x, y, positions, count));
}

String Move::TurnCounterclockwiseCommand(int x, int y, const int *positions, int count)
{
    return CommandResult(TurnCounterclockwise(x, y, positions, count));
}

String Move::AboutFaceCommand(int x, int y, const int *positions, int count)
{
    return CommandResult(AboutFace(x, y, positions, count));
}

// ---- formation

bool Move::CanChangeFormation(int x, int y, const int *positions, int count)
{
    // Every counter in the selection must pass, or nothing changes formation. The tests run in
    // order, so the refusal given is that of the first rule broken by the first failing counter.
    if (!ValidSelection(x, y, positions, count)) return false;
    if (count == 0) return Refuse(MoveRefusal::NoneToFormation);
    if (CurrentPhase() != 0) return Refuse(MoveRefusal::FormationPhase);
    if (HexSide(x, y) != CurrentSide()) return Refuse(MoveRefusal::FormationSide);
    for (const Counter *counter : Selected(x, y, positions, count)) {
        if (counter->IsRouted()) return Refuse(MoveRefusal::FormationRouted);
        if (counter->IsUncrewed()) return Refuse(MoveRefusal::FormationUncrewed);
        // When the game is played in phases, infantry must change formation before it spends any
        // movement.
        if (HasOption(OptionPlayInPhases) && Arm(*counter) == ArmInfantry &&
            counter->_movement_used != 0)
            return Refuse(MoveRefusal::FormationInfantryMoved);
        if (Kind(*counter) == ItemSupply) return Refuse(MoveRefusal::FormationWagon);
        if (Kind(*counter) == ItemGunboat) return Refuse(MoveRefusal::FormationGunboat);
        // A counter on a water hex keeps the formation it crossed in.
        if (Terrain(x, y) == TerrainWater) return Refuse(MoveRefusal::FormationOnBridge);
        if (counter->Has(CounterBuildingWorks)) return Refuse(MoveRefusal::FormationEntrenching);
        if (counter->Has(CounterRepairingBridge)) return Refuse(MoveRefusal::FormationRepairing);
        if (counter->Has(CounterEmplaced)) return Refuse(MoveRefusal::Emplaced);
        // Applies to limbered guns only, so a battery already unlimbered in a town or forest can
        // still limber up and leave.
        if (HasOption(OptionNoUnlimberInside) && HasGuns(*counter) && counter->IsColumn() &&
            IsInsideTownOrForest(x, y))
            return Refuse(MoveRefusal::NoUnlimberInside);
        // Unlike a turn, a change made before anything is spent is allowed even when it costs more
        // than the allowance. With an allowance of 6 and a cost of 8, a unit that has used 0
        // passes and one that has used 1 does not.
        if (IsCombatUnit(*counter) && counter->_movement_used != 0 &&
            MovementAllowance(*counter) < counter->_movement_used + FormationChangeCost(*counter))
            return Refuse(MoveRefusal::AllowanceExceeded);
        if (counter->Has(CounterFired)) return Refuse(MoveRefusal::Fired);
        if (counter->Has(CounterMeleed)) return Refuse(MoveRefusal::Meleed);
    }
    return true;
}

// Converts points already spent when a leader or cavalry goes between horse and foot, so that the
// same share of the allowance stays used. Other counters are left alone. It must run before the
// formation is toggled, because IsColumn is read as the formation being left.
void Move::RescaleMovementUsed(Counter &counter) const
{
    if (Kind(counter) != ItemLeader && Arm(counter) != ArmCavalry) return;
    const auto &allowance = _pdata._allowance;
    const int foot = allowance[AllowInfantry];
    const int horse = allowance[AllowCavalry];
    // A table without an allowance leaves the points as they are rather than divide by zero; the
    // product is taken wide and held to the range a saved battle reads back.
    const auto rescale = [&counter](int to, int from) {
        const long long scaled = static_cast<long long>(to) * counter._movement_used / from;
        counter._movement_used = static_cast<int>(
            std::clamp<long long>(scaled, MovementUsedValue._low, MovementUsedValue._high));
    };
    // Mounted going to foot. With allowances of 24 for horse and 12 for foot, 8 points used become
    // 4; going back, 4 become 8. Division rounds down, so 7 become 3.
    if (counter.IsColumn()) {
        if (horse != 0) rescale(foot, horse);
    } else if (foot != 0) {
        rescale(horse, foot);
    }
}

// The order of the steps matters: the price is paid in the old formation, then all points used are
// rescaled, and only then is the formation toggled. Cavalry with 4 used and a cost of 2 goes from
// 6 to 3 on dismounting, with allowances of 24 and 12.
bool Move::ChangeFormation(int x, int y, const int *positions, int count)
{
    if (!CanChangeFormation(x, y, positions, count)) return false;
    UndoSnapshot(x, y);
    // These pointers are used again after ToggleUnitsFormation, so that call must leave the
    // counters where they are in memory.
    const std::vector<Counter *> selected = Selected(x, y, positions, count);
    for (Counter *counter : selected) {
        // Leaders and other counters that are not combat units change formation free.
        if (IsCombatUnit(*counter)) PayMovement(*counter, x, y, FormationChangeCost(*counter));
    }
    for (Counter *counter : selected)
        RescaleMovementUsed(*counter);
    ToggleUnitsFormation(x, y, positions, count);
    if (IsNight()) {
        for (Counter *counter : selected) {
            // The formation is read after the toggle, so this reaches guns that have just
            // unlimbered, not those that limbered up.
            if (HasGuns(*counter) && !counter->IsColumn()) counter->SetDisrupted(false);
        }
    }
    return true;
}

String Move::ChangeFormationCommand(int x, int y, const int *positions, int count)
{
    return CommandResult(ChangeFormation(x, y, positions, count));
}

// ---- works and bridge repair

bool Move::CanEntrench(int x, int y, const int *positions, int count)
{
    // A counter already building passes at once, so a selection may mix counters that stop with
    // counters that start.
    if (!ValidSelection(x, y, positions, count)) return false;
    if (count == 0) return Refuse(MoveRefusal::NoneToEntrench);
    if (CurrentPhase() != 0) return Refuse(MoveRefusal::EntrenchPhase);
    if (HexSide(x, y) != CurrentSide()) return Refuse(MoveRefusal::EntrenchSide);
    const Pdata &p = _pdata;
    for (const Counter *counter : Selected(x, y, positions, count)) {
        // Stopping is always allowed.
        if (counter->Has(CounterBuildingWorks)) continue;
        if (!IsFootOrHorse(*counter)) return Refuse(MoveRefusal::EntrenchArm);
        // Starting needs a unit in good order that has not moved, fired or fought; the tests down
        // to the end of the loop hold for starters only.
        if (counter->IsDisrupted() || counter->IsRouted())
            return Refuse(MoveRefusal::EntrenchDisrupted);
        if (counter->_movement_used != 0) return Refuse(MoveRefusal::EntrenchMoved);
        // The formation chooses the work. A line builds breastworks on the hexside it faces, so
        // works on another hexside do not stop it; a column digs a trench, which belongs to the
        // whole hex. A table value of 0 means that work does not exist in this battle.
        if (!counter->IsColumn()) {
            if (Breastworks(x, y).Contains(counter->_facing))
                return Refuse(MoveRefusal::BreastworksExist);
            if (p._breastworks_building == 0) return Refuse(MoveRefusal::NoBreastworks);
        } else {
            if (TestHexFlags(x, y, HexTrench)) return Refuse(MoveRefusal::TrenchExists);
            if (p._trench_construction == 0) return Refuse(MoveRefusal::NoTrenches);
        }
        if (counter->Has(CounterFired)) return Refuse(MoveRefusal::Fired);
        if (counter->Has(CounterMeleed)) return Refuse(MoveRefusal::Meleed);
    }
    return true;
}

bool Move::ToggleEntrench(int x, int y, const int *positions, int count)
{
    if (!CanEntrench(x, y, positions, count)) return false;
    // Flips the flag counter by counter, so in a mixed selection the builders stop and the others
    // begin. No movement is charged and no undo record is taken here.
    for (Counter *counter : Selected(x, y, positions, count))
        counter->_flags ^= CounterBuildingWorks;
    return true;
}

String Move::MakeEntrenchmentsCommand(int x, int y, const int *positions, int count)
{
    return CommandResult(ToggleEntrench(x, y, positions, count));
}

// Follows the shape of CanEntrench, but needs the bridge rules and a repair value other than 0,
// and accepts infantry and cavalry in column only.
bool Move::CanRepairBridge(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return false;
    if (count == 0) return Refuse(MoveRefusal::NoneToRepair);
    if (CurrentPhase() != 0) return Refuse(MoveRefusal::RepairPhase);
    if (HexSide(x, y) != CurrentSide()) return Refuse(MoveRefusal::RepairSide);
    if (!HasOption(OptionBridgeRules)) return Refuse(MoveRefusal::BridgeRuleOff);
    const Pdata &p = _pdata;
    if (p._bridge_repair == 0) return Refuse(MoveRefusal::NoBridgeRepair);
    for (const Counter *counter : Selected(x, y, positions, count)) {
        // A counter already repairing may stop, even if the bridge ahead is by now at full
        // strength or gone.
        if (counter->Has(CounterRepairingBridge)) continue;
        if (!IsFootOrHorse(*counter) || !counter->IsColumn()) return Refuse(MoveRefusal::RepairArm);
        if (counter->IsDisrupted() || counter->IsRouted())
            return Refuse(MoveRefusal::RepairDisrupted);
        if (counter->_movement_used != 0) return Refuse(MoveRefusal::RepairMoved);
        // The bridge to repair lies in the hex the counter faces, not in its own. It must span the
        // hexside faced, and its value must be below the maximum.
        const DirectionSet facing = counter->_facing;
        HexCoord next;
        const DirectionSet along(facing.Value() | facing.Opposite().Value());
        // Neighbour must succeed before the bridge table is read, because next is filled in by
        // that call and would otherwise be no valid index.
        if (!Neighbour(facing, x, y, next) || !HasBridge(next._x, next._y) ||
            !_bridges[next._x][next._y]._sides.Contains(along) ||
            _bridges[next._x][next._y]._value >= p._bridge_maximum)
            return Refuse(MoveRefusal::NoRepairableBridge);
        if (counter->Has(CounterFired)) return Refuse(MoveRefusal::Fired);
        if (counter->Has(CounterMeleed)) return Refuse(MoveRefusal::Meleed);
    }
    return true;
}

bool Move::ToggleBridgeRepair(int x, int y, const int *positions, int count)
{
    if (!CanRepairBridge(x, y, positions, count)) return false;
    // Flips each counter for itself, as ToggleEntrench does; CanRepairBridge lets counters through
    // to stop as well as to start.
    for (Counter *counter : Selected(x, y, positions, count))
        counter->_flags ^= CounterRepairingBridge;
    return true;
}

String Move::RepairBridgeCommand(int x, int y, const int *positions, int count)
{
    return CommandResult(ToggleBridgeRepair(x, y, positions, count));
}

// ---- skirmishers

bool Move::ToggleSkirmishers(int x, int y, const int *positions, int count)
{
    // Handles both deploying and recalling, counter by counter. All counters are tested before the
    // first marker changes, so a refusal leaves the hex as it was.
    if (!ValidSelection(x, y, positions, count)) return false;
    if (count == 0) return Refuse(MoveRefusal::NoneToSkirmish);
    if (CurrentPhase() != 0) return Refuse(MoveRefusal::SkirmisherPhase);
    const int side = CurrentSide();
    if (HexSide(x, y) != side) return Refuse(MoveRefusal::SkirmisherSide);
    const std::vector<Counter *> selected = Selected(x, y, positions, count);
    for (const Counter *counter : selected) {
        // Leaders may be part of the selection; they are not tested here and pay nothing below.
        if (counter->IsLeader()) continue;
        if (!IsFootOrHorse(*counter)) return Refuse(MoveRefusal::SkirmisherArm);
        // At least one point must be left, since the change costs 1: with an allowance of 12, a
        // unit that has used 11 passes and one that has used 12 does not.
        if (counter->_movement_used >= MovementAllowance(*counter))
            return Refuse(MoveRefusal::SkirmisherPoints);
        // Recall asks only that the unit has not moved. It skips the tests below, so skirmishers
        // can be taken in while in an enemy zone or when the unit has fallen under the size limit.
        if (counter->Has(CounterSkirmishers)) {
            if (counter->_movement_used != 0) return Refuse(MoveRefusal::SkirmisherRecallMoved);
            continue;
        }
        if (counter->IsColumn()) return Refuse(MoveRefusal::SkirmisherColumn);
        if (counter->IsDisrupted() || counter->IsRouted())
            return Refuse(MoveRefusal::SkirmisherDisrupted);
        // The smallest unit that can deploy has a strength of 51; one of 50 is refused.
        if (counter->_strength < 51) return Refuse(MoveRefusal::SkirmisherTooSmall);
        if (InEnemyZoc(x, y, side)) return Refuse(MoveRefusal::SkirmisherInZoc);
    }
    ToggleUnitsMarker(x, y, positions, count);
    for (Counter *counter : selected) {
        if (!counter->IsLeader()) PayMovement(*counter, x, y, 1);
    }
    // Contacts are worked out last, when the markers already show the new state.
    UpdateContacts(x, y, side);
    return true;
}

String Move::DeploySkirmishersCommand(int x, int y, const int *positions, int count)
{
    return CommandResult(ToggleSkirmishers(x, y, positions, count));
}

// ---- guns

String Move::RecrewBatteryCommand(int x, int y, const int *positions, int count)
{
    // Phase and side are tested here and not in RecrewBattery, so code calling that method
    // directly must have made sure of them.
    if (!ValidSelection(x, y, positions, count)) return CommandResult(false);
    if (count == 0) return CommandResult(Refuse(MoveRefusal::NoneToRecrew));
    if (CurrentPhase() != 0) return CommandResult(Refuse(MoveRefusal::RecrewPhase));
    if (HexSide(x, y) != CurrentSide()) return CommandResult(Refuse(MoveRefusal::RecrewSide));
    return CommandResult(RecrewBattery(x, y, positions, count));
}

// Hands an uncrewed battery to a unit in the same selection. The crew pays in strength, and both
// counters lose the rest of their movement.
bool Move::RecrewBattery(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return false;
    Counter *battery = nullptr;
    Counter *crew = nullptr;
    // Takes the first counter with guns and the first infantry or cavalry, and ignores the rest.
    // If a crewed battery is selected ahead of an uncrewed one, the whole command is refused.
    for (Counter *counter : Selected(x, y, positions, count)) {
        if (battery == nullptr && HasGuns(*counter)) battery = counter;
        if (crew == nullptr && IsFootOrHorse(*counter)) crew = counter;
    }
    if (battery == nullptr) return Refuse(MoveRefusal::NoBatteryToRecrew);
    if (crew == nullptr) return Refuse(MoveRefusal::NoneToRecrew);
    if (!battery->IsUncrewed()) return Refuse(MoveRefusal::BatteryCrewed);
    // The guns must belong to the side that holds the hex; captured ones cannot be crewed.
    if (battery->_item->_side != HexSide(x, y)) return Refuse(MoveRefusal::RecrewEnemyGuns);
    if (!CanRecrewWith(*crew, *battery)) return false;
    battery->ClearFlags(CounterUncrewed);
    battery->SetFlags(CounterRecrewed);
    // The crew gives up strength for each gun point. At 20 a point, a battery of 4 takes 80, and a
    // unit of 300 is left with 220.
    crew->_strength -= _pdata._strength_point * battery->_strength;
    // Setting the points used to the full allowance ends the movement of both for this phase.
    battery->_movement_used = MovementAllowance(*battery);
    crew->_movement_used = MovementAllowance(*crew);
    // The gunners are now the men from the crew, so the battery takes over their fatigue.
    battery->_fatigue = crew->_fatigue;
    battery->SetDisrupted(false);
    return true;
}

bool Move::CanRecrewWith(const Counter &crew, const Counter &battery)
{
    // The test is strict, so the unit giving the crew keeps at least 1: where 80 are needed, a
    // unit of 80 is refused and one of 81 goes on with 1.
    if (_pdata._strength_point * battery._strength >= crew._strength)
        return Refuse(MoveRefusal::CrewTooSmall);
    // Horse artillery needs cavalry for a crew; other guns take infantry or cavalry.
    if (Arm(battery) == ArmHorseArtillery && Arm(crew) != ArmCavalry)
        return Refuse(MoveRefusal::HorseArtilleryCrew);
    if (battery._movement_used != 0) return Refuse(MoveRefusal::BatteryMoved);
    if (crew._movement_used != 0) return Refuse(MoveRefusal::CrewMoved);
    if (crew.IsDisrupted() || crew.IsRouted()) return Refuse(MoveRefusal::CrewDisrupted);
    return true;
}

// As with recrewing, the phase and side tests sit in the command form, not in SpikeBattery.
String Move::SpikeBatteryCommand(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return CommandResult(false);
    if (count == 0) return CommandResult(Refuse(MoveRefusal::NoneToSpike));
    if (CurrentPhase() != 0) return CommandResult(Refuse(MoveRefusal::SpikePhase));
    if (HexSide(x, y) != CurrentSide()) return CommandResult(Refuse(MoveRefusal::SpikeSide));
    return CommandResult(SpikeBattery(x, y, positions, count));
}

bool Move::SpikeBattery(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return false;
    bool able = false;
    // Searches the whole hex and not just the selection, so the men who do the spiking need not be
    // selected. One counter is enough: no leader, crewed, not in melee and not yet moved.
    for (const HexStack::Node *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        const Counter &counter = node->_value;
        if (!counter.IsLeader() && !counter.Has(CounterMeleed) && !counter.IsUncrewed() &&
            counter._movement_used == 0) {
            able = true;
            break;
        }
    }
    if (!able) return Refuse(MoveRefusal::NobodyToSpike);
    for (Counter *counter : Selected(x, y, positions, count)) {
        // Marks every selected counter with guns and passes over the others in silence. Nobody is
        // charged movement.
        if (HasGuns(*counter)) counter->SetFlags(CounterSpiked);
    }
    return true;
}

// ---- leaving the map

bool Move::IsExitHex(int x, int y) const
{
    // The map can be left from a hex at its edge or from one beside blocked terrain. On a blocked
    // side, a creek closes the way unless a pike, road or rail crosses the same hexside; a trail
    // does not open it.
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord next;
        if (!Neighbour(d, x, y, next)) return true;
        if (Terrain(next._x, next._y) != TerrainBlocked) continue;
        if (SideFeature(x, y, LayerPike).Contains(d) || SideFeature(x, y, LayerRoad).Contains(d) ||
            SideFeature(x, y, LayerRail).Contains(d) || !SideFeature(x, y, LayerCreek).Contains(d))
            return true;
    }
    return false;
}

// Takes the selected counters off the map through an exit hex. It is all or nothing: one counter
// that may not leave keeps the whole selection in place.
bool Move::RemoveFromMap(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return false;
    if (count == 0) return Refuse(MoveRefusal::NoneToRemove);
    if (CurrentPhase() != 0) return Refuse(MoveRefusal::RemovePhase);
    if (HexSide(x, y) != CurrentSide()) return Refuse(MoveRefusal::RemoveSide);
    if (!IsExitHex(x, y)) return Refuse(MoveRefusal::NotExitHex);
    for (const Counter *counter : Selected(x, y, positions, count)) {
        if (counter->Has(CounterFixed)) return Refuse(MoveRefusal::RemoveFixed);
        if (counter->IsUncrewed()) return Refuse(MoveRefusal::RemoveUncrewed);
        if (counter->Has(CounterBuildingWorks)) return Refuse(MoveRefusal::RemoveEntrenching);
        if (counter->Has(CounterRepairingBridge)) return Refuse(MoveRefusal::RemoveRepairing);
        if (counter->Has(CounterEmplaced)) return Refuse(MoveRefusal::Emplaced);
        // Guns must be limbered to leave. Gunboats carry guns but are exempt, as they have no
        // limbered state to take.
        if (HasGuns(*counter) && Kind(*counter) != ItemGunboat && !counter->IsColumn())
            return Refuse(MoveRefusal::RemoveUnlimbered);
    }
    // Undo would put the counters back in the hex while they also stand in the exited list.
    if (IsUndoHex(x, y)) ClearUndo();
    ExitUnits(x, y, positions, count);
    return true;
}

String Move::RemoveFromMapCommand(int x, int y, const int *positions, int count)
{
    return CommandResult(RemoveFromMap(x, y, positions, count));
}

// ---- placing arrivals

void Move::ClearArrivalArea(int x, int y, int radius, List<HexCoord> &hexes)
{
    // Makes room for an arrival among the hexes held by the side not on turn. Each hex it acts on
    // is appended to the list, which the caller uses for its undo test and passes on.
    const int side = CurrentSide();
    for (int i = 0; i < Width(); ++i) {
        for (int j = 0; j < Height(); ++j) {
            const int holder = HexSide(i, j);
            if (holder == -1 || holder == side) continue;
            // In the arrival hex itself every enemy counter is removed, not routed, so the
            // newcomers can enter.
            if (i == x && j == y) {
                _units[i][j].Clear();
                hexes.Append(HexCoord(i, j));
                continue;
            }
            // The radius is exclusive: 3 reaches hexes at distances 1 and 2, while 1 clears the
            // arrival hex and nothing else.
            if (HexDistance(x, y, i, j) >= radius) continue;
            for (HexStack::Node *node = _units[i][j].Head(); node != nullptr; node = node->_next) {
                // Only combat units are routed. Leaders and wagons stay as they are, but their hex
                // is still reported.
                if (IsCombatUnit(node->_value)) node->_value.Rout();
            }
            hexes.Append(HexCoord(i, j));
        }
    }
}

// Adds to the side's artillery ammunition for each arriving counter with guns; other counters
// bring none.
void Move::AddArrivalAmmunition(const Reinforce &reinforce)
{
    const Pdata &p = _pdata;
    for (const ListNode<Counter> *node = reinforce._units.Head(); node != nullptr;
         node = node->_next) {
        const Counter &counter = node->_value;
        if (!HasGuns(counter)) continue;
        const int side = counter._item->_side;
        // The side is an index into the tables below, so any value but 0 and 1 is passed over.
        if (side != 0 && side != 1) continue;
        int amount = p._artillery_resupply[side];
        // The table amount is for a battery, or for a gun point under the per cannon option. At 3,
        // a battery of strength 4 brings 3 without the option and 12 with it.
        if (HasOption(OptionPerCannonAmmo)) amount *= counter._strength;
        _artillery_ammo[side] += amount;
    }
}

// Brings a reinforcement onto the map. A displacement of 0 means it may not arrive on an enemy;
// any other value is the radius cleared around the arrival hex.
bool Move::PlaceUnit(const Reinforce &reinforce, List<HexCoord> &hexes)
{
    const int x = reinforce._hex._x;
    const int y = reinforce._hex._y;
    // Must come before HexSide, which is asked about this hex and needs it to be on the map.
    if (!IsOnMap(x, y)) return Refuse(MoveRefusal::HexOffMap);
    const int side = reinforce.Side();
    if (side != 0 && side != 1) return Refuse(MoveRefusal::BadSelection);
    const int holder = HexSide(x, y);
    const bool enemy_here = holder != -1 && holder != side;
    if (reinforce._displacement == 0 && enemy_here) return Refuse(MoveRefusal::PlaceWithEnemy);
    // Undo would bring back or lose counters here; the record ends instead.
    if (reinforce._displacement != 0) {
        List<HexCoord> area;
        ClearArrivalArea(x, y, reinforce._displacement, area);
        bool touched = IsUndoHex(x, y);
        for (const ListNode<HexCoord> *node = area.Head(); node != nullptr; node = node->_next) {
            touched = touched || IsUndoHex(node->_value._x, node->_value._y);
            hexes.Append(node->_value);
        }
        // The undo record is dropped if it belongs to the arrival hex or to any hex the clearing
        // changed; a record for another part of the map is kept.
        if (touched) ClearUndo();
    } else if (IsUndoHex(x, y)) {
        ClearUndo();
    }
    // The holder is read again because clearing may have emptied the hex since the first look.
    const int now = HexSide(x, y);
    if (now != -1 && now != side) return Refuse(MoveRefusal::PlaceWithEnemy);
    // Ammunition is added after the last refusal, so a failed placement can be tried again without
    // counting it twice.
    AddArrivalAmmunition(reinforce);
    EnterHex(reinforce, PlacementEntryCost(x, y));
    return true;
}

// Besides the result, the caller gets in hexes the places where enemy counters were removed or
// routed; with no displacement nothing is appended.
String Move::PlaceReinforcementCommand(const Reinforce &reinforce, List<HexCoord> &hexes)
{
    return CommandResult(PlaceUnit(reinforce, hexes));
}

// ---- order inside a hex

String Move::MoveForwardCommand(int x, int y, const int *positions, int count)
{
    // Reordering a stack costs no movement and is not tied to a phase; the hex must be held by the
    // side on turn. Success is an empty String.
    if (!ValidSelection(x, y, positions, count)) return CommandResult(false);
    if (count == 0) return CommandResult(Refuse(MoveRefusal::NoneForward));
    if (HexSide(x, y) != CurrentSide()) return CommandResult(Refuse(MoveRefusal::ForwardSide));
    RestackUnits(x, y, positions, count);
    return String();
}

// The mirror of MoveForwardCommand, with the same tests and the stack call for the other
// direction.
String Move::MoveBackwardCommand(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return CommandResult(false);
    if (count == 0) return CommandResult(Refuse(MoveRefusal::NoneBackward));
    if (HexSide(x, y) != CurrentSide()) return CommandResult(Refuse(MoveRefusal::BackwardSide));
    RestackUnitsBackward(x, y, positions, count);
    return String();
}

// Here an empty selection counts as done and gives an empty String, where the forward and backward
// commands refuse it. The side is not tested in that case.
String Move::ToTopOfStackCommand(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return CommandResult(false);
    if (count == 0) return String();
    if (HexSide(x, y) != CurrentSide()) return CommandResult(Refuse(MoveRefusal::OrderSide));
    MoveUnitsToTop(x, y, positions, count);
    return String();
}

// Treats an empty selection as done, like ToTopOfStackCommand, and shares its refusal for the
// wrong side.
String Move::ToBottomOfStackCommand(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return CommandResult(false);
    if (count == 0) return String();
    if (HexSide(x, y) != CurrentSide()) return CommandResult(Refuse(MoveRefusal::OrderSide));
    MoveUnitsToBottom(x, y, positions, count);
    return String();
}
