// Melee resolution: losses of both sides, leader casualties, and the retreat, capture and
// overrun of a defeated hex with the attackers' advance.

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Base/Hex.h"
#include "src/Base/Side.h"
#include "src/Scenario/Melee.h"

#include <utility>

namespace {

int Kind(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

// Looks only at the spiked mark and the crew, not at whether the counter has guns;
// CaptureDefenders pairs it with HasGuns.
bool IsDeadGuns(const Counter &counter)
{
    return counter.Has(CounterSpiked) || counter.IsUncrewed();
}

} // namespace

// CheckResolve recounts the totals, then one of three outcomes follows. The bridge is tested
// before the force because the recount leaves the bridge's value out, and an undefended bridge
// would otherwise end as an automatic victory.
String Melee::ResolveMelee()
{
    XC_TRACE(TraceLevel);
    const String refusal = CheckResolve();
    if (refusal.Length() > 0) return refusal;
    ClearHexUnitFlag(_defending_hex._x, _defending_hex._y, CounterFixed);
    if (IsBridgeMelee()) return BridgeMelee();
    if (_defend_force > 0) return NormalMelee();
    return AutomaticVictory();
}

// Adjusts both losses in place, each with the force and side that suffer it. A defender whose loss
// comes out as 0 does not count as defeated.
void Melee::ApplyAdvantage(int &defender_loss, int &attacker_loss, bool &defeated) const
{
    const int side = CurrentSide();
    Units::ApplyAdvantage(defender_loss, _defend_force, OtherSide(side));
    Units::ApplyAdvantage(attacker_loss, _attack_force, side);
    if (defender_loss == 0) defeated = false;
}

String Melee::BridgeMelee()
{
    XC_TRACE(TraceLevel);
    int loss = _pdata.DefenseCasualties(_attack_force, false);
    // A bridge deals no losses, so the attacker's loss and the defeat flag exist only to fill the
    // arguments and are then dropped.
    int none = 0;
    bool defeated = false;
    ApplyAdvantage(loss, none, defeated);
    Bridge &bridge = _bridges[_defending_hex._x][_defending_hex._y];
    // The bridge cannot fall below 0: a loss of 30 against a value of 20 becomes 20, and the
    // report shows 20.
    loss = std::min(loss, bridge._value);
    bridge._value -= loss;
    // Must precede ClearMelee, which removes the flags and the defending hex that MarkAttackers
    // relies on.
    MarkAttackers(false);
    ClearMelee();
    return BridgeMeleeReport(loss, _test_mode);
}

// Draws the losses from a snapshot of the forces, applies them, marks both sides, rolls for
// leaders and, if the defender is beaten, empties the hex and moves the attackers in. The snapshot
// also feeds the report, which thus shows the forces as they were before the losses.
String Melee::NormalMelee()
{
    XC_TRACE(TraceLevel);
    const MeleeForces forces = Forces();
    MeleeLosses losses = DrawMeleeLosses(_pdata, forces, HasOption(OptionOptionalMeleeResults),
                                         _attackers_mounted && _defenders_mounted,
                                         [this](int &defender, int &attacker) {
                                             // This flag is local to the callback and is dropped;
                                             // the steps below go by losses._defeated.
                                             bool defeated = true;
                                             ApplyAdvantage(defender, attacker, defeated);
                                         });
    // Losses come before the marks: DefenderLosses passes over units with CounterMeleed, and
    // MarkDefenders sets that flag on the whole stack, so the other order would leave nobody to
    // take them.
    DefenderLosses(losses._defender, losses._defeated);
    AttackerLosses(losses._attacker, !losses._defeated);
    MarkDefenders(losses._disrupt_defenders);
    MarkAttackers(true);
    String casualties;
    bool leader_casualty = false;
    // Leaders are rolled for while both sides still stand where they fought. After the retreat the
    // defenders' leaders may have left the hex, and the advance clears the flag by which attacking
    // leaders are found.
    if (losses._defender > 0) DefenderLeaderCasualties(casualties, leader_casualty);
    if (losses._attacker > 0) AttackerLeaderCasualties(casualties, leader_casualty);
    if (losses._defeated) {
        // A copy that the retreat may change, while _defending_hex stays put for the capture and
        // the advance. If the two differ at the end, contacts are refreshed around the hex the
        // defenders reached.
        HexCoord hex = _defending_hex;
        const int holder = OtherSide(CurrentSide());
        DefenderRetreat(casualties, hex);
        // Capture follows the retreat, so it takes only what is still in the hex, and precedes the
        // advance, so the attackers' own counters are not among those examined.
        CaptureDefenders(casualties);
        CaptureSupply(casualties);
        AttackersAdvance();
        if (hex != _defending_hex) UpdateContacts(hex._x, hex._y, holder);
    }
    const String report =
        NormalMeleeReport(forces, losses, leader_casualty, casualties, _test_mode);
    ClearMelee();
    return report;
}

// Used when the defenders have no force. Gunboats are given a retreat first, then whatever remains
// is captured and the attackers move in without any loss being drawn.
String Melee::AutomaticVictory()
{
    XC_TRACE(TraceLevel);
    String report;
    HexCoord hex = _defending_hex;
    std::vector<int> boats;
    // Positions in the stack are counted from 1 here, as in the other loops that build position
    // lists.
    int position = 1;
    for (const auto *node = _units[hex._x][hex._y].Head(); node != nullptr;
         node = node->_next, ++position)
        if (Kind(node->_value) == ItemGunboat) boats.push_back(position);
    if (!boats.empty()) {
        int count = static_cast<int>(boats.size());
        report += RetreatAfterMelee(hex, boats.data(), count, 1);
    }
    CaptureDefenders(report);
    // The short report replaces the text gathered so far, including that of the retreat; the
    // retreat and capture themselves have already happened.
    if (_test_mode)
        report = "Overrun";
    else if (report.Length() == 0)
        report = "Defending hex overrun\n";
    // The wagons are taken in every mode: the attackers move in, and the two sides never share
    // a hex. Only the text is left out of the short reports.
    String supply;
    CaptureSupply(supply);
    if (!_test_mode) report += supply;
    // Marking must come before the advance, which clears CounterAttacking and takes the units out
    // of the neighbouring hexes.
    MarkAttackers(false);
    AttackersAdvance();
    ClearCostFlag(_defending_hex._x, _defending_hex._y);
    ClearMelee();
    return report;
}

void Melee::DefenderLosses(int &loss, bool defeated)
{
    XC_TRACE(TraceLevel);
    const int x = _defending_hex._x;
    const int y = _defending_hex._y;
    // Filled in step with units, so the same index leads from a share back to its stack node.
    // Removal waits until the walk is over, so the list does not change under the loop.
    std::vector<HexStack::Node *> nodes;
    std::vector<Counter *> units;
    for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        const Counter &c = node->_value;
        if (Kind(c) != ItemUnit || c.Has(CounterMeleed) || IsDeadGuns(c)) continue;
        nodes.push_back(node);
        units.push_back(&node->_value);
    }
    const std::vector<UnitLoss> shares = ShareDefenderLosses(
        units, loss, _defend_count, _pdata._strength_point, HasOption(OptionArtilleryCapture),
        [this, defeated](Counter &counter, int share) {
            // A defeated unit takes twice the amount, a unit that held one and a half times,
            // rounded down: an amount of 5 gives 10 or 7. For the latter, LossFatigueChance
            // decides which kind of fatigue is applied.
            const int w = FatigueAmount(share);
            if (defeated) {
                LossFatigue(counter, 2 * w);
                return;
            }
            const int v = 3 * w / 2;
            if (LossFatigueChance(share))
                LossFatigue(counter, v);
            else
                FiredFatigue(counter, v);
        });
    for (size_t i = 0; i < shares.size(); ++i) {
        if (shares[i]._taken > 0)
            AddLosses(shares[i]._counter->_item, x, y, shares[i]._taken, false, false);
        // Tested even when no loss was taken, so a unit already at zero strength is removed as
        // well.
        if (shares[i]._counter->_strength <= 0) RemoveToDead(x, y, nodes[i]);
    }
}

void Melee::AttackerLosses(int &loss, bool held)
{
    XC_TRACE(TraceLevel);
    std::vector<std::pair<HexCoord, HexStack::Node *>> nodes;
    std::vector<Counter *> units;
    for (HexCoord n : AttackingHexes())
        for (auto *node = _units[n._x][n._y].Head(); node != nullptr; node = node->_next)
            if (Kind(node->_value) == ItemUnit && node->_value.Has(CounterAttacking)) {
                nodes.emplace_back(n, node);
                units.push_back(&node->_value);
            }
    // The penalty applies only at night. With an amount of 4 and a penalty of 1, attackers who
    // were held get (4 + 1) * 2 = 10, and successful ones 3 * 4 / 2 + 1 = 7: only a failed attack
    // doubles it.
    const int penalty = IsNight() ? _pdata._night_attack_penalty : 0;
    const std::vector<UnitLoss> shares =
        ShareAttackerLosses(units, loss, _attack_count, [this, held, penalty](Counter &c, int m) {
            const int o = FatigueAmount(m);
            FiredFatigue(c, held ? (o + penalty) * 2 : 3 * o / 2 + penalty);
        });
    for (size_t i = 0; i < shares.size(); ++i) {
        const HexCoord hex = nodes[i].first;
        if (shares[i]._taken > 0)
            AddLosses(shares[i]._counter->_item, hex._x, hex._y, shares[i]._taken, false, false);
        if (shares[i]._counter->_strength <= 0) RemoveToDead(hex._x, hex._y, nodes[i].second);
    }
}

void Melee::MarkDefenders(bool disrupt)
{
    for (auto *node = _units[_defending_hex._x][_defending_hex._y].Head(); node != nullptr;
         node = node->_next) {
        Counter &c = node->_value;
        // Set on every counter, even those skipped below, because TallyDefenders looks at the
        // whole stack when it decides whether the hex has already been fought over.
        c.SetFlags(CounterMeleed);
        if (c._item == nullptr || !c._item->IsCombatOrLeader()) continue;
        c.ClearFlags(CounterRepairingBridge | CounterSkirmishers | CounterBuildingWorks);
        // Guns without crews are never disrupted: a saved battle would lose the mark anyway.
        if (disrupt && !(c._item->HasGuns() && c.IsUncrewed())) c.SetDisrupted(false);
    }
}

void Melee::MarkAttackers(bool disrupt)
{
    // A hex marked as cleared by fire spares its attackers the disruption. The mark is read here,
    // so this must run before AutomaticVictory clears it.
    const bool cleared = CostFlag(_defending_hex._x, _defending_hex._y);
    for (HexCoord n : AttackingHexes())
        for (auto *node = _units[n._x][n._y].Head(); node != nullptr; node = node->_next) {
            Counter &c = node->_value;
            if (!c.Has(CounterAttacking)) continue;
            c.SetFlags(CounterMeleed);
            c.ClearFlags(CounterRepairingBridge | CounterSkirmishers | CounterBuildingWorks);
            if (disrupt && !cleared) c.SetDisrupted(false);
        }
}

// Rolls once for each leader in the hex, or only for attacking ones. The fallen are removed
// together after the walk, so the positions collected stay valid. A negative fate means the leader
// is unharmed.
void Melee::LeaderRolls(HexCoord hex, bool attackers_only, String &lines)
{
    std::vector<int> fallen;
    int position = 1;
    for (const auto *node = _units[hex._x][hex._y].Head(); node != nullptr;
         node = node->_next, ++position) {
        const Counter &c = node->_value;
        if (!c.IsLeader() || (attackers_only && !c.Has(CounterAttacking))) continue;
        const int roll = _pdata.LeaderLossRoll();
        const int fate = MeleeLeaderFate(_pdata, c._item->_side, roll);
        if (fate < 0) continue;
        lines += LeaderFateLine(fate, c.Name());
        AddFallenLeader(c, hex._x, hex._y, fate);
        fallen.push_back(position);
    }
    if (!fallen.empty())
        EliminateUnits(hex._x, hex._y, fallen.data(), static_cast<int>(fallen.size()));
}

void Melee::DefenderLeaderCasualties(String &report, bool &casualty)
{
    String lines;
    LeaderRolls(_defending_hex, false, lines);
    if (lines.Length() == 0) return;
    report += HeadedLines("Leader casualties:\n", lines);
    // Only ever raised, never lowered, so the defender and attacker passes can share one flag.
    casualty = true;
}

void Melee::AttackerLeaderCasualties(String &report, bool &casualty)
{
    String lines;
    // Lines from all the attacking hexes are collected first, so they appear under a single
    // heading.
    for (HexCoord n : AttackingHexes())
        LeaderRolls(n, true, lines);
    if (lines.Length() == 0) return;
    report += HeadedLines("Leader casualties:\n", lines);
    casualty = true;
}

// Gunboats retreat as one group, then the other counters that LeavesWithDefenders accepts.
// Positions are collected again for the second group because the first retreat changes the stack.
void Melee::DefenderRetreat(String &report, HexCoord &hex)
{
    XC_TRACE(TraceLevel);
    const bool capture_rule = HasOption(OptionArtilleryCapture);
    for (int group = 0; group < 2; ++group) {
        std::vector<int> positions;
        int position = 1;
        for (const auto *node = _units[_defending_hex._x][_defending_hex._y].Head();
             node != nullptr; node = node->_next, ++position) {
            const Counter &c = node->_value;
            const bool member =
                group == 0 ? Kind(c) == ItemGunboat
                           : Kind(c) != ItemGunboat && LeavesWithDefenders(c, capture_rule);
            if (member) positions.push_back(position);
        }
        if (positions.empty()) continue;
        // Each group starts from the defending hex, so the caller ends up with the hex of the last
        // group that moved; with no group, hex is unchanged.
        hex = _defending_hex;
        int count = static_cast<int>(positions.size());
        report += RetreatAfterMelee(hex, positions.data(), count, 1);
    }
}

void Melee::CaptureDefenders(String &report)
{
    XC_TRACE(TraceLevel);
    const int x = _defending_hex._x;
    const int y = _defending_hex._y;
    const int holder = HexSide(x, y);
    // With no side holding the hex, as when everyone has retreated, there is nobody to capture and
    // the report gets no heading.
    if (holder != 0 && holder != 1) return;
    const int other = OtherSide(holder);
    const bool capture_rule = HasOption(OptionArtilleryCapture);
    String lines;
    std::vector<int> captured;
    int position = 1;
    for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next, ++position) {
        Counter &c = node->_value;
        // With ammunition per cannon, 4 guns at 2 each make a share of 8; without that option the
        // battery counts once and the share is 2.
        const int share = AmmoPerGun(holder) * (HasOption(OptionPerCannonAmmo) ? c._strength : 1);
        if (LeavesWithDefenders(c, capture_rule)) {
            lines += c.Name() + "\n";
            if (HasGuns(c) && !IsDeadGuns(c)) ConsumePool(holder, share);
            captured.push_back(position);
        } else if (capture_rule && Kind(c) == ItemUnit && HasGuns(c)) {
            // Under the capture rule these guns stay in the hex. The negated amount passes to the
            // captor's pool what the holder's pool gives up; spiked or uncrewed guns carry no
            // ammunition across.
            if (!IsDeadGuns(c)) {
                ConsumePool(holder, share);
                ConsumePool(other, -share);
            }
            OverrunGuns(c);
        }
        // Recorded during the walk, while the counter still exists; EliminateUnits takes the
        // captured ones away afterwards.
        if (c.IsLeader()) AddFallenLeader(c, x, y, FallenCaptured);
    }
    if (!captured.empty()) EliminateUnits(x, y, captured.data(), static_cast<int>(captured.size()));
    report += HeadedLines("Defending units captured and removed:\n", lines);
}

void Melee::CaptureSupply(String &report)
{
    XC_TRACE(TraceLevel);
    const int x = _defending_hex._x;
    const int y = _defending_hex._y;
    int wagons = 0;
    std::vector<HexStack::Node *> destroyed;
    for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        Counter &c = node->_value;
        if (Kind(c) != ItemSupply) continue;
        // The loss is recorded before CaptureWagon receives the counter, so it is charged to the
        // item the wagon had when it was taken.
        AddLosses(c._item, x, y, c._strength, false, false);
        // Destroyed wagons count as well, so the report covers every wagon lost, not just those
        // that changed hands.
        ++wagons;
        // A side without a wagon item of its own cannot use what it takes: the wagon is
        // destroyed (its loss is counted above) rather than left with its old side among the
        // captors.
        if (!CaptureWagon(c, _ob.SupplyItem(OtherSide(c._item->_side)), MovementAllowance(c)))
            destroyed.push_back(node);
    }
    for (HexStack::Node *node : destroyed)
        RemoveToDead(x, y, node);
    report += SuppliesCapturedText(wagons);
}

// Moves the attackers in one neighbouring hex at a time, each group in a single MoveTo. Needs the
// CounterAttacking flags and the defending hex, so it runs before ClearMelee.
void Melee::AttackersAdvance()
{
    XC_TRACE(TraceLevel);
    const int x = _defending_hex._x;
    const int y = _defending_hex._y;
    const bool disrupts =
        (_pdata._terrain_flags[static_cast<size_t>(Terrain(x, y))] & TerrainDisruptsEntry) != 0;
    for (HexCoord n : AttackingHexes()) {
        std::vector<int> positions;
        int position = 1;
        for (auto *node = _units[n._x][n._y].Head(); node != nullptr;
             node = node->_next, ++position) {
            Counter &c = node->_value;
            if (!c.Has(CounterAttacking)) continue;
            // Cleared before the move, so the units do not enter the new hex still marked as
            // attackers. If MoveTo fails, the flag stays cleared and a disruption from the terrain
            // stays in force.
            c.ClearFlags(CounterAttacking);
            if (disrupts) c.SetDisrupted(true);
            positions.push_back(position);
        }
        if (positions.empty()) continue;
        if (MoveTo(n._x, n._y, x, y, positions.data(), static_cast<int>(positions.size())))
            UpdateContacts(x, y, CurrentSide());
    }
}
