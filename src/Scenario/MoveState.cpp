// The unit state commands of the movement phase: facing, formation, works, bridge repair,
// skirmishers, recrewing and spiking guns, leaving the map, placing arrivals, order in a hex.

#include "common/addons/lib/Logging.h"
#include "src/Scenario/Move.h"

namespace {

int Kind(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

int Arm(const Counter &counter)
{
    return Kind(counter) == ItemUnit ? counter._item->Arm() : ArmNone;
}

bool IsCombatUnit(const Counter &counter)
{
    return Kind(counter) == ItemUnit;
}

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
constexpr int TurnWheel = 1;
constexpr int TurnAbout = 2;

} // namespace

// ---- facing

bool Move::CheckTurn(int x, int y, const int *positions, int count, int kind)
{
    if (count == 0)
        return Refuse(kind == TurnAbout ? "No units have been selected to about face"
                                        : "No units have been selected to change facing");
    if (CurrentPhase() != 0) return Refuse("Units can change facing only in their Movement Phase");
    const int side = HexSide(x, y);
    if (side != CurrentSide()) return Refuse("Cannot change facing of units from other side");
    for (const Counter *counter : Selected(x, y, positions, count)) {
        if (counter->IsUncrewed() && counter->_item->_side == side)
            return Refuse("Uncrewed artillery cannot change facing");
        if (kind == TurnOne && counter->IsUncrewed() && counter->Has(CounterOverrun))
            return Refuse("Overrun artillery cannot change facing");
        if (counter->Has(CounterBuildingWorks))
            return Refuse("Entrenching units cannot change facing");
        if (counter->Has(CounterRepairingBridge))
            return Refuse("Units repairing bridges cannot change facing");
        if (counter->Has(CounterEmplaced)) return Refuse("Emplaced units cannot turn or move");
        if (!IsCombatUnit(*counter) && Kind(*counter) != ItemGunboat) continue;
        int cost = kind == TurnAbout ? AboutFaceCost(*counter) : FacingCost(*counter);
        if (kind == TurnWheel) cost *= 2;
        // Checked even before anything is spent: a turn is not a first step.
        if (MovementAllowance(*counter) < counter->_movement_used + cost)
            return Refuse("Movement allowance exceeded");
        if (counter->Has(CounterFired)) return Refuse("Unit that has fired cannot move");
        if (counter->Has(CounterMeleed)) return Refuse("Unit that has meleed cannot move");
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

bool Move::Turn(int x, int y, const int *positions, int count, int kind)
{
    if (!ValidSelection(x, y, positions, count) || !CheckTurn(x, y, positions, count, kind))
        return false;
    // The snapshot follows the checks so that a refused turn leaves the record as it was.
    UndoSnapshot(x, y);
    for (Counter *counter : Selected(x, y, positions, count)) {
        if (!IsCombatUnit(*counter) && Kind(*counter) != ItemGunboat) continue;
        if (kind == TurnAbout)
            PayMovement(*counter, x, y, AboutFaceCost(*counter));
        else if (kind == TurnWheel)
            PayMovement(*counter, x, y, 2 * FacingCost(*counter));
        else
            PayMovement(*counter, x, y, FacingCost(*counter));
    }
    if (kind == TurnAbout) {
        TurnAboutUnits(x, y, positions, count);
    } else if (kind == TurnWheel) {
        // Wagons do not wheel; everything else turns two hexsides.
        for (Counter *counter : Selected(x, y, positions, count)) {
            if (Kind(*counter) == ItemSupply) continue;
            counter->TurnClockwise();
            counter->TurnClockwise();
        }
    } else {
        TurnUnitsClockwise(x, y, positions, count);
    }
    RestackUnits(x, y, positions, count);
    MarkScreenContacts(x, y, CurrentSide());
    return true;
}

bool Move::TurnClockwise(int x, int y, const int *positions, int count)
{
    return Turn(x, y, positions, count, TurnOne);
}

bool Move::TurnCounterclockwise(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count) || !CheckTurn(x, y, positions, count, TurnOne))
        return false;
    UndoSnapshot(x, y);
    for (Counter *counter : Selected(x, y, positions, count)) {
        if (IsCombatUnit(*counter) || Kind(*counter) == ItemGunboat)
            PayMovement(*counter, x, y, FacingCost(*counter));
    }
    TurnUnitsCounterClockwise(x, y, positions, count);
    RestackUnits(x, y, positions, count);
    MarkScreenContacts(x, y, CurrentSide());
    return true;
}

bool Move::WheelClockwise(int x, int y, const int *positions, int count)
{
    return Turn(x, y, positions, count, TurnWheel);
}

bool Move::WheelCounterclockwise(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count) || !CheckTurn(x, y, positions, count, TurnWheel))
        return false;
    UndoSnapshot(x, y);
    for (Counter *counter : Selected(x, y, positions, count)) {
        if (IsCombatUnit(*counter) || Kind(*counter) == ItemGunboat)
            PayMovement(*counter, x, y, 2 * FacingCost(*counter));
        if (Kind(*counter) == ItemSupply) continue;
        counter->TurnCounterClockwise();
        counter->TurnCounterClockwise();
    }
    RestackUnits(x, y, positions, count);
    MarkScreenContacts(x, y, CurrentSide());
    return true;
}

bool Move::AboutFace(int x, int y, const int *positions, int count)
{
    return Turn(x, y, positions, count, TurnAbout);
}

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
    if (!ValidSelection(x, y, positions, count)) return false;
    if (count == 0) return Refuse("No units have been selected to change formation");
    if (CurrentPhase() != 0)
        return Refuse("Cannot change formation of units unless in Movement Phase");
    if (HexSide(x, y) != CurrentSide())
        return Refuse("Cannot change formation of units from other side");
    for (const Counter *counter : Selected(x, y, positions, count)) {
        if (counter->IsRouted()) return Refuse("Cannot change formation of routed unit");
        if (counter->IsUncrewed()) return Refuse("Uncrewed artillery cannot change formation");
        if (HasOption(OptionPlayInPhases) && Arm(*counter) == ArmInfantry &&
            counter->_movement_used != 0)
            return Refuse("Infantry can only change formation at beginning of move");
        if (Kind(*counter) == ItemSupply) return Refuse("Supply wagons cannot change formation");
        if (Kind(*counter) == ItemGunboat) return Refuse("Gunboats cannot change formation");
        if (Terrain(x, y) == TerrainWater) return Refuse("Cannot change formation on bridges");
        if (counter->Has(CounterBuildingWorks))
            return Refuse("Entrenching units cannot change formation");
        if (counter->Has(CounterRepairingBridge))
            return Refuse("Units repairing bridges cannot change formation");
        if (counter->Has(CounterEmplaced)) return Refuse("Emplaced units cannot turn or move");
        if (HasOption(OptionNoUnlimberInside) && HasGuns(*counter) && counter->IsColumn() &&
            IsInsideTownOrForest(x, y))
            return Refuse("Artillery cannot unlimber within forests and towns");
        if (IsCombatUnit(*counter) && counter->_movement_used != 0 &&
            MovementAllowance(*counter) < counter->_movement_used + FormationChangeCost(*counter))
            return Refuse("Movement allowance exceeded");
        if (counter->Has(CounterFired)) return Refuse("Unit that has fired cannot move");
        if (counter->Has(CounterMeleed)) return Refuse("Unit that has meleed cannot move");
    }
    return true;
}

void Move::RescaleMovementUsed(Counter &counter) const
{
    if (Kind(counter) != ItemLeader && Arm(counter) != ArmCavalry) return;
    const auto &allowance = _pdata._allowance;
    const int foot = allowance[AllowInfantry];
    const int horse = allowance[AllowCavalry];
    // A table without an allowance leaves the points as they are rather than divide by zero.
    if (counter.IsColumn()) {
        if (horse != 0) counter._movement_used = foot * counter._movement_used / horse;
    } else if (foot != 0) {
        counter._movement_used = horse * counter._movement_used / foot;
    }
}

bool Move::ChangeFormation(int x, int y, const int *positions, int count)
{
    if (!CanChangeFormation(x, y, positions, count)) return false;
    UndoSnapshot(x, y);
    const std::vector<Counter *> selected = Selected(x, y, positions, count);
    for (Counter *counter : selected) {
        if (IsCombatUnit(*counter)) PayMovement(*counter, x, y, FormationChangeCost(*counter));
    }
    for (Counter *counter : selected)
        RescaleMovementUsed(*counter);
    ToggleUnitsFormation(x, y, positions, count);
    if (IsNight()) {
        for (Counter *counter : selected) {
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
    if (!ValidSelection(x, y, positions, count)) return false;
    if (count == 0) return Refuse("No units have been selected to entrench");
    if (CurrentPhase() != 0) return Refuse("Can only start or stop entrenching in Movement Phase");
    if (HexSide(x, y) != CurrentSide()) return Refuse("Cannot entrench with units from other side");
    const Pdata &p = _pdata;
    for (const Counter *counter : Selected(x, y, positions, count)) {
        // Stopping is always allowed.
        if (counter->Has(CounterBuildingWorks)) continue;
        if (!IsFootOrHorse(*counter)) return Refuse("Only infantry and cavalry can entrench");
        if (counter->IsDisrupted() || counter->IsRouted())
            return Refuse("Disrupted and routed units cannot entrench");
        if (counter->_movement_used != 0) return Refuse("Units that have moved cannot entrench");
        if (!counter->IsColumn()) {
            if (Breastworks(x, y).Contains(counter->_facing))
                return Refuse("Breastworks already exist on facing side");
            if (p._breastworks_building == 0)
                return Refuse("Breastworks cannot be constructed in this scenario");
        } else {
            if (TestHexFlags(x, y, HexTrench)) return Refuse("Trenches already exist in hex");
            if (p._trench_construction == 0)
                return Refuse("Trenches cannot be constructed in this scenario");
        }
        if (counter->Has(CounterFired)) return Refuse("Unit that has fired cannot move");
        if (counter->Has(CounterMeleed)) return Refuse("Unit that has meleed cannot move");
    }
    return true;
}

bool Move::ToggleEntrench(int x, int y, const int *positions, int count)
{
    if (!CanEntrench(x, y, positions, count)) return false;
    for (Counter *counter : Selected(x, y, positions, count))
        counter->_flags ^= CounterBuildingWorks;
    return true;
}

String Move::MakeEntrenchmentsCommand(int x, int y, const int *positions, int count)
{
    return CommandResult(ToggleEntrench(x, y, positions, count));
}

bool Move::CanRepairBridge(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return false;
    if (count == 0) return Refuse("No units have been selected to repair bridges");
    if (CurrentPhase() != 0) return Refuse("Can only start or stop repairs in Movement Phase");
    if (HexSide(x, y) != CurrentSide())
        return Refuse("Cannot repair bridges with units from other side");
    if (!HasOption(OptionBridgeRules)) return Refuse("Optional bridge repair rule not selected");
    const Pdata &p = _pdata;
    if (p._bridge_repair == 0) return Refuse("Bridges cannot be repaired in this scenario");
    for (const Counter *counter : Selected(x, y, positions, count)) {
        if (counter->Has(CounterRepairingBridge)) continue;
        if (!IsFootOrHorse(*counter) || !counter->IsColumn())
            return Refuse("Only infantry and cavalry in column can repair bridges");
        if (counter->IsDisrupted() || counter->IsRouted())
            return Refuse("Disrupted and routed units cannot repair bridges");
        if (counter->_movement_used != 0)
            return Refuse("Units that have moved cannot repair bridges");
        const DirectionSet facing = counter->_facing;
        HexCoord next;
        const DirectionSet along(facing.Value() | facing.Opposite().Value());
        if (!Neighbour(facing, x, y, next) || !HasBridge(next._x, next._y) ||
            !_bridges[next._x][next._y]._sides.Contains(along) ||
            _bridges[next._x][next._y]._value >= p._bridge_maximum)
            return Refuse("No repairable bridge exists in direction unit is facing");
        if (counter->Has(CounterFired)) return Refuse("Unit that has fired cannot move");
        if (counter->Has(CounterMeleed)) return Refuse("Unit that has meleed cannot move");
    }
    return true;
}

bool Move::ToggleBridgeRepair(int x, int y, const int *positions, int count)
{
    if (!CanRepairBridge(x, y, positions, count)) return false;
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
    if (!ValidSelection(x, y, positions, count)) return false;
    if (count == 0) return Refuse("No units have been selected to deploy/recall Skirmishers");
    if (CurrentPhase() != 0)
        return Refuse("Unit can only deploy/recall Skirmishers in Movement Phase");
    const int side = CurrentSide();
    if (HexSide(x, y) != side) return Refuse("Cannot deploy/recall Skirmishers of other side");
    const std::vector<Counter *> selected = Selected(x, y, positions, count);
    for (const Counter *counter : selected) {
        if (counter->IsLeader()) continue;
        if (!IsFootOrHorse(*counter))
            return Refuse("Only infantry and dismounted cavalry can deploy Skirmishers");
        if (counter->_movement_used >= MovementAllowance(*counter))
            return Refuse("Unit does not have enough Movement Points to deploy/recall Skirmishers");
        if (counter->Has(CounterSkirmishers)) {
            if (counter->_movement_used != 0)
                return Refuse("Units may not recall Skirmishers after expending Movement Points");
            continue;
        }
        if (counter->IsColumn())
            return Refuse("Only units in line formation can deploy Skirmishers");
        if (counter->IsDisrupted() || counter->IsRouted())
            return Refuse("Disrupted and Routed units cannot deploy Skirmishers");
        if (counter->_strength < 51)
            return Refuse("Units must have more than 50 men to deploy Skirmishers");
        if (InEnemyZoc(x, y, side))
            return Refuse("Units in ZOC of enemy units cannot deploy Skirmishers");
    }
    ToggleUnitsMarker(x, y, positions, count);
    for (Counter *counter : selected) {
        if (!counter->IsLeader()) PayMovement(*counter, x, y, 1);
    }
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
    if (!ValidSelection(x, y, positions, count)) return CommandResult(false);
    if (count == 0) return CommandResult(Refuse("No units have been selected to recrew battery"));
    if (CurrentPhase() != 0)
        return CommandResult(Refuse("Cannot recrew battery unless in Movement Phase"));
    if (HexSide(x, y) != CurrentSide())
        return CommandResult(Refuse("Cannot recrew battery from other side"));
    return CommandResult(RecrewBattery(x, y, positions, count));
}

bool Move::RecrewBattery(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return false;
    Counter *battery = nullptr;
    Counter *crew = nullptr;
    for (Counter *counter : Selected(x, y, positions, count)) {
        if (battery == nullptr && HasGuns(*counter)) battery = counter;
        if (crew == nullptr && IsFootOrHorse(*counter)) crew = counter;
    }
    if (battery == nullptr) return Refuse("No batteries have been selected to recrew");
    if (crew == nullptr) return Refuse("No units have been selected to recrew battery");
    if (!battery->IsUncrewed()) return Refuse("Selected battery is not uncrewed");
    if (battery->_item->_side != HexSide(x, y))
        return Refuse("Cannot recrew artillery units from other side");
    if (!CanRecrewWith(*crew, *battery)) return false;
    battery->ClearFlags(CounterUncrewed);
    battery->SetFlags(CounterRecrewed);
    crew->_strength -= _pdata._strength_point * battery->_strength;
    battery->_movement_used = MovementAllowance(*battery);
    crew->_movement_used = MovementAllowance(*crew);
    battery->_fatigue = crew->_fatigue;
    battery->SetDisrupted(false);
    return true;
}

bool Move::CanRecrewWith(const Counter &crew, const Counter &battery)
{
    if (_pdata._strength_point * battery._strength >= crew._strength)
        return Refuse("Unit does not have enough men to recrew battery");
    if (Arm(battery) == ArmHorseArtillery && Arm(crew) != ArmCavalry)
        return Refuse("Must use cavalry unit to recrew horse artillery");
    if (battery._movement_used != 0) return Refuse("Battery that has moved cannot recrew");
    if (crew._movement_used != 0) return Refuse("Unit that has moved cannot be used to recrew");
    if (crew.IsDisrupted() || crew.IsRouted())
        return Refuse("Disrupted and routed units cannot be used to recrew");
    return true;
}

String Move::SpikeBatteryCommand(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return CommandResult(false);
    if (count == 0) return CommandResult(Refuse("No units have been selected to spike"));
    if (CurrentPhase() != 0)
        return CommandResult(Refuse("Cannot spike battery unless in Movement Phase"));
    if (HexSide(x, y) != CurrentSide())
        return CommandResult(Refuse("Cannot spike battery from other side"));
    return CommandResult(SpikeBattery(x, y, positions, count));
}

bool Move::SpikeBattery(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return false;
    bool able = false;
    for (const HexStack::Node *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        const Counter &counter = node->_value;
        if (!counter.IsLeader() && !counter.Has(CounterMeleed) && !counter.IsUncrewed() &&
            counter._movement_used == 0) {
            able = true;
            break;
        }
    }
    if (!able) return Refuse("No units are available to spike the guns");
    for (Counter *counter : Selected(x, y, positions, count)) {
        if (HasGuns(*counter)) counter->SetFlags(CounterSpiked);
    }
    return true;
}

// ---- leaving the map

bool Move::IsExitHex(int x, int y) const
{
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

bool Move::RemoveFromMap(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return false;
    if (count == 0) return Refuse("No units have been selected to remove");
    if (CurrentPhase() != 0) return Refuse("Cannot remove units unless in Movement Phase");
    if (HexSide(x, y) != CurrentSide()) return Refuse("Cannot remove units from other side");
    if (!IsExitHex(x, y)) return Refuse("Units are not on a valid exit hex");
    for (const Counter *counter : Selected(x, y, positions, count)) {
        if (counter->Has(CounterFixed)) return Refuse("Fixed unit cannot be removed");
        if (counter->IsUncrewed()) return Refuse("Uncrewed artillery cannot be removed");
        if (counter->Has(CounterBuildingWorks))
            return Refuse("Entrenching units cannot be removed");
        if (counter->Has(CounterRepairingBridge))
            return Refuse("Units repairing bridges cannot be removed");
        if (counter->Has(CounterEmplaced)) return Refuse("Emplaced units cannot turn or move");
        if (HasGuns(*counter) && Kind(*counter) != ItemGunboat && !counter->IsColumn())
            return Refuse("Unlimbered artillery cannot be removed from map");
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
    const int side = CurrentSide();
    for (int i = 0; i < Width(); ++i) {
        for (int j = 0; j < Height(); ++j) {
            const int holder = HexSide(i, j);
            if (holder == -1 || holder == side) continue;
            if (i == x && j == y) {
                _units[i][j].Clear();
                hexes.Append(HexCoord(i, j));
                continue;
            }
            if (HexDistance(x, y, i, j) >= radius) continue;
            for (HexStack::Node *node = _units[i][j].Head(); node != nullptr; node = node->_next) {
                if (IsCombatUnit(node->_value)) node->_value.Rout();
            }
            hexes.Append(HexCoord(i, j));
        }
    }
}

void Move::AddArrivalAmmunition(const Reinforce &reinforce)
{
    const Pdata &p = _pdata;
    for (const ListNode<Counter> *node = reinforce._units.Head(); node != nullptr;
         node = node->_next) {
        const Counter &counter = node->_value;
        if (!HasGuns(counter)) continue;
        const int side = counter._item->_side;
        if (side != 0 && side != 1) continue;
        int amount = p._artillery_resupply[side];
        if (HasOption(OptionPerCannonAmmo)) amount *= counter._strength;
        _artillery_ammo[side] += amount;
    }
}

bool Move::PlaceUnit(const Reinforce &reinforce, List<HexCoord> &hexes)
{
    const int x = reinforce._hex._x;
    const int y = reinforce._hex._y;
    if (!IsOnMap(x, y)) return Refuse(HexOffMap);
    const int side = reinforce.Side();
    if (side != 0 && side != 1) return Refuse(BadSelection);
    const int holder = HexSide(x, y);
    const bool enemy_here = holder != -1 && holder != side;
    if (reinforce._displacement == 0 && enemy_here)
        return Refuse("Cannot place unit with enemy units");
    // Undo would bring back or lose counters here; the record ends instead.
    if (reinforce._displacement != 0) {
        List<HexCoord> area;
        ClearArrivalArea(x, y, reinforce._displacement, area);
        bool touched = IsUndoHex(x, y);
        for (const ListNode<HexCoord> *node = area.Head(); node != nullptr; node = node->_next) {
            touched = touched || IsUndoHex(node->_value._x, node->_value._y);
            hexes.Append(node->_value);
        }
        if (touched) ClearUndo();
    } else if (IsUndoHex(x, y)) {
        ClearUndo();
    }
    const int now = HexSide(x, y);
    if (now != -1 && now != side) return Refuse("Cannot place unit with enemy units");
    AddArrivalAmmunition(reinforce);
    EnterHex(reinforce, PlacementEntryCost(x, y));
    return true;
}

String Move::PlaceReinforcementCommand(const Reinforce &reinforce, List<HexCoord> &hexes)
{
    return CommandResult(PlaceUnit(reinforce, hexes));
}

// ---- order inside a hex

String Move::MoveForwardCommand(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return CommandResult(false);
    if (count == 0) return CommandResult(Refuse("No units have been selected to move forward"));
    if (HexSide(x, y) != CurrentSide())
        return CommandResult(Refuse("Cannot move units from other side forward"));
    RestackUnits(x, y, positions, count);
    return String();
}

String Move::MoveBackwardCommand(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return CommandResult(false);
    if (count == 0) return CommandResult(Refuse("No units have been selected to move backward"));
    if (HexSide(x, y) != CurrentSide())
        return CommandResult(Refuse("Cannot move units from other side backward"));
    RestackUnitsBackward(x, y, positions, count);
    return String();
}

String Move::ToTopOfStackCommand(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return CommandResult(false);
    if (count == 0) return String();
    if (HexSide(x, y) != CurrentSide())
        return CommandResult(Refuse("Cannot change units from other side"));
    MoveUnitsToTop(x, y, positions, count);
    return String();
}

String Move::ToBottomOfStackCommand(int x, int y, const int *positions, int count)
{
    if (!ValidSelection(x, y, positions, count)) return CommandResult(false);
    if (count == 0) return String();
    if (HexSide(x, y) != CurrentSide())
        return CommandResult(Refuse("Cannot change units from other side"));
    MoveUnitsToBottom(x, y, positions, count);
    return String();
}
