/*
 * Works out a melee step by step without touching the map: refusal tests return a fixed text or
 * null, each unit's modified strength becomes a share of its force, and the two forces give an
 * odds class or drawn losses. Those losses are then dealt out unit by unit and turned into report
 * text. The functions keep no state between calls; what they need comes in through counters, the
 * parameter data and small fact structs filled by the caller. Only the loss sharing, the overrun
 * of guns and the capture of wagons change counters. The hex refusals are meant to run before the
 * forces are tallied, and the losses are drawn before they are shared out.
 */
#include "src/Scenario/Melee.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Base/Hex.h"
#include "src/Base/Misc.h"
#include "src/Base/Phase.h"
#include "src/Scenario/Pdata.h"

#include <algorithm>
#include <sstream>

namespace {

// Used for the creek layer in place of that layer's entry in the parameter data's hexside table.
constexpr int CreekModifier = -30;
// Floor for the terrain part alone; the other attacker modifiers are added afterwards and can
// still push the sum below it.
constexpr int WorstTerrainModifier = -90;
// A combat unit of exactly 10 may attack, one of 9 may not.
constexpr int SmallestAttacker = 10;

// A counter without an item counts as neither cavalry nor artillery, so the callers need no null
// test of their own.
bool IsCavalry(const Counter &counter)
{
    return counter._item != nullptr && counter._item->Arm() == ArmCavalry;
}

bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

int ItemType(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

// The modifiers of quality and fatigue that both sides share; `tired` and `exhausted` are the
// fatigue level 2 values below and at the maximum.
int QualityModifier(const Counter &counter, bool quality_rule)
{
    // With the rule off quality has no effect; with it on, ratings 1 and 2 cost ten points, 3 and
    // 4 are neutral, and 5 or more gain ten.
    if (!quality_rule) return 0;
    const int rating = counter.RatingOrOne();
    if (rating <= 2) return -10;
    if (rating >= 5) return 10;
    return 0;
}

} // namespace

// Multiplies before dividing to keep precision: 7 at 3/4 is 21 / 4 = 5. A result cut to 0 is
// raised to 1, so 3 at 1/4 gives 1, while a value of 0 stays 0. The divisor b must not be 0.
int ScaleDown(int value, int a, int b)
{
    const int scaled = a * value / b;
    return scaled == 0 && value != 0 ? 1 : scaled;
}

// Unlike ScaleDown this may round a small strength away: 15 at -30 gives 70 * 15 / 100 = 10, but 5
// at -90 gives 10 * 5 / 100 = 0. There is no upper limit on a positive modifier.
int ApplyMeleeModifier(int value, int modifier)
{
    if (modifier == 0) return value;
    return (std::max(modifier, -100) + 100) * value / 100;
}

const char *MeleeHexRefusal(const MeleeHexFacts &facts)
{
    XC_TRACE(TraceFrequent);
    if (facts._check_phase && facts._phase_rules && facts._phase != MeleePhase)
        return "Can only initiate melee in Melee Phase";
    // A hex that shows nothing still passes when it has a bridge value above 0; that is the case
    // IsBridgeTarget recognises later.
    if (!facts._shows_units && !facts._in_contact && !facts._cleared_by_fire &&
        facts._bridge_value <= 0)
        return "No units in target hex";
    if (facts._has_units && facts._no_live_units)
        return "Cannot melee against uncrewed or spiked artillery";
    // The cleared-by-fire mark overrides ownership, so a marked hex is accepted even when the side
    // to move holds it.
    if (!facts._cleared_by_fire && facts._own_side) return "Cannot melee against own units";
    return nullptr;
}

// The bridge value is not looked at here, so the answer means a bridge only for a hex that
// MeleeHexRefusal has already let through.
bool IsBridgeTarget(const MeleeHexFacts &facts)
{
    return !facts._shows_units && !facts._in_contact && !facts._cleared_by_fire;
}

// The first failing test decides the text, so reordering the tests changes what the player reads
// for a unit with several faults.
const char *UnitAttackRefusal(const Counter &counter)
{
    if (counter.Has(CounterFixed)) return "Fixed unit cannot initiate melee";
    if (counter.IsRouted()) return "Cannot attack with units that have been routed";
    // Leaders are exempt from the disruption test but not from the routed test above it.
    if (counter.IsDisrupted() && !counter.IsLeader())
        return "Cannot attack with units that have been disrupted";
    if (counter.Has(CounterDismounting)) return "Cannot attack with cavalry that is dismounting";
    if (HasGuns(counter)) return "Cannot attack with artillery";
    if (counter._item == nullptr || !counter._item->IsCombatOrLeader())
        return "Non-fighting unit in attacking force";
    // The size test applies to combat units only, so leaders pass whatever strength their counter
    // carries.
    if (ItemType(counter) == ItemUnit && counter._strength < SmallestAttacker)
        return "Unit is too small to attack";
    return nullptr;
}

const char *AttackStackingRefusal(const Counter &counter, const AttackFromFacts &facts)
{
    const bool combat = ItemType(counter) == ItemUnit;
    // Leaders may attack whatever their facing, and they count towards neither stacking limit
    // below.
    if (!counter.IsLeader() && !facts._facing_ok)
        return "Cannot attack when not facing defending hex";
    // The totals in the facts do not yet include this counter, so it is added here: with a limit
    // of 4 and 4 already committed, 4 < 5 refuses it.
    if (combat && facts._max_counters < facts._attack_count + 1)
        return "Number of attacking units exceeds stacking limitations";
    if (combat && facts._max_stacking < facts._attack_actual + counter._strength)
        return "Total attacking force exceeds stacking limitations";
    if (!facts._defenders_mounted) return nullptr;
    // The column flag also stands for being mounted. Against all-mounted defenders a counter in
    // column passes unless it is infantry, and anything not in column is refused, with a separate
    // text for leaders.
    if (counter.IsColumn()) {
        if (counter._item != nullptr && counter._item->Arm() == ArmInfantry)
            return "Cannot melee attack mounted cavalry with infantry";
        return nullptr;
    }
    return counter.IsLeader() ? "Dismounted leaders cannot melee against mounted cavalry"
                              : "Cannot melee attack mounted cavalry with units in line";
}

const char *AttackFromRefusal(const Counter &counter, const AttackFromFacts &facts)
{
    XC_TRACE(TraceFrequent);
    if (!facts._adjacent) return "Cannot attack from non-adjacent hex";
    if (counter.Has(CounterAttacking)) return "Unit is already commited to attack";
    if (!facts._can_move_in && !facts._bridge_ok)
        return "Units cannot make move into attacking hex";
    // The count includes this counter, so 1 means it is alone and may cross.
    if (facts._creek && facts._attackers_with_it > 1)
        return "Only one unit can melee across a bridge at one time";
    if (counter.Has(CounterMeleed)) return "Cannot attack with units that have already attacked";
    // The unit's own tests come before stacking; they also refuse guns, so the strength added to
    // the stacking total is in men.
    if (const char *refusal = UnitAttackRefusal(counter)) return refusal;
    return AttackStackingRefusal(counter, facts);
}

// A bridge can be attacked when at most one non-leader is committed, its hexside lies on the
// attack line and no side holds the hex. A hex with only spiked or uncrewed guns passes even if
// held.
bool BridgeMeleeOk(const BridgeMeleeFacts &facts)
{
    if (facts._attackers > 1 || !facts._defending_hex || facts._bridge_value == 0) return false;
    if (!facts._bridge_on_line || facts._cleared_by_fire) return false;
    if (facts._no_live_units) return true;
    return !facts._held;
}

ForceShare DefenderShare(const Counter &counter, const DefenderFacts &facts)
{
    ForceShare share;
    // Leaders, wagons and guns that cannot fight return the default share: not counted, with no
    // men and no value.
    if (ItemType(counter) != ItemUnit || counter.Has(CounterSpiked) || counter.IsUncrewed())
        return share;
    share._counts = true;
    // Gun strength is a number of guns, so it is turned into men first: 4 guns at 25 men each
    // count as 100.
    const int s = HasGuns(counter) ? counter._strength * facts._strength_point : counter._strength;
    share._actual = s;
    int v = s;
    const bool routed = counter.IsRouted();
    const bool isolated = counter.Has(CounterIsolated);
    // Routed or isolated alone leaves a quarter; both together leave nothing, and the later steps
    // keep that 0.
    if (routed && isolated)
        v = 0;
    else if (routed || isolated)
        v = ScaleDown(v, 1, 4);
    // The reductions follow one another, each rounding down: 100 men's worth of guns that have
    // meleed become 50, then 50 / 3 = 16. Merging them into one fraction could change results.
    if (counter.Has(CounterMeleed)) v = ScaleDown(v, 1, 2);
    if (HasGuns(counter)) v = ScaleDown(v, 1, 3);
    if (IsCavalry(counter) && !counter.IsColumn()) v = ScaleDown(v, 3, 4);
    int m = QualityModifier(counter, facts._quality_rule);
    // Defenders lose strength to fatigue only at level 2, whereas AttackerShare already takes off
    // ten points at level 1.
    if (facts._fatigue_level == 2) m += facts._max_fatigue ? -20 : -10;
    if (facts._leader_in_hex) m += 10;
    share._value = ApplyMeleeModifier(v, m);
    // Isolated cavalry does not count as mounted, even in column.
    share._mounted = IsCavalry(counter) && counter.IsColumn() && !isolated;
    return share;
}

ForceShare AttackerShare(const Counter &counter, const AttackerFacts &facts)
{
    ForceShare share;
    if (ItemType(counter) != ItemUnit) return share;
    share._counts = true;
    share._actual = counter._strength;
    int v = counter._strength;
    int m = 0;
    // Charge, flank, fire and defensive support drop out for a bridge; terrain, weather, quality,
    // fatigue and leader are added in both cases.
    if (!facts._bridge) {
        const bool charge = IsCavalry(counter) && counter.IsColumn() && facts._clear_to_clear;
        m = (charge ? 25 : 0) + (facts._flank ? 20 : 0) + (facts._fire_capable ? 10 : 0) -
            facts._support;
    }
    if (IsCavalry(counter) && !counter.IsColumn()) v = ScaleDown(v, 3, 4);
    m += facts._terrain + facts._weather;
    m += QualityModifier(counter, facts._quality_rule);
    if (facts._fatigue_level == 1)
        m -= 10;
    else if (facts._fatigue_level == 2)
        m -= facts._max_fatigue ? 40 : 20;
    if (facts._leader_bonus) m += 10;
    // Modifiers are summed first and applied once: a charge of +25 and a flank of +20 against
    // terrain of -30 make +15, so 200 men count as 230.
    share._value = ApplyMeleeModifier(v, m);
    share._mounted = IsCavalry(counter) && counter.IsColumn();
    return share;
}

// With no attackers from the hex the first test holds even for 0 defenders and gives 10. For 5
// defenders against 9 attackers, 10 >= 9 gives 5.
int SupportModifier(int facing_defenders, int attackers_from_hex)
{
    if (facing_defenders >= attackers_from_hex) return 10;
    // At least half, without losing the odd man to integer division.
    if (2 * facing_defenders >= attackers_from_hex) return 5;
    return 0;
}

int MeleeTerrainModifier(const Pdata &pdata, unsigned features, bool breastworks, int height)
{
    int m = 0;
    // Features do not add up: only the lowest value counts, and since m starts at 0 a positive
    // entry has no effect.
    for (int k = 0; k < FeatureLayerCount; ++k) {
        if ((features & (1u << k)) == 0) continue;
        m = std::min(m, k == LayerCreek ? CreekModifier
                                        : pdata._hexside_combat[static_cast<size_t>(k)]);
    }
    if (breastworks) m = std::min(m, pdata._breastworks_combat);
    // Height is added to the worst feature, not compared with it: a creek at -30 with two levels
    // at -10 each gives -50.
    if (height > 0) m += pdata._elevation_combat * height;
    return std::max(m, WorstTerrainModifier);
}

int OddsClassOf(int attacker_loss, int defender_loss)
{
    // Without a defender loss there is no ratio: any attacker loss is the strongest defence, and
    // a melee where nobody is expected to lose anything predicts nothing.
    if (defender_loss <= 0) return attacker_loss > 0 ? -3 : 0;
    // The limits mirror each other (2 and 1/2, 1.6 and 1/1.6, 1.2 and 1/1.2) and are tested from
    // the outside in. Losses of 50 to 40 give 1.25, class -1; a ratio of exactly 2 is class -2,
    // not -3.
    const float r = static_cast<float>(attacker_loss) / static_cast<float>(defender_loss);
    if (r > 2.0f) return -3;
    if (r < 0.5f) return 3;
    if (r > 1.6f) return -2;
    if (r < 0.625f) return 2;
    if (r > 1.2f) return -1;
    // The cast keeps the comparison in float. Without it a ratio of 5 to 6 would be widened, fall
    // just below the double constant and give 1 instead of 0.
    if (r < static_cast<float>(0.8333333333333334)) return 1;
    return 0;
}

int MeleeOddsClass(const Pdata &pdata, int attack_force, int defend_force)
{
    // The forces cross over: the defend force determines the attackers' loss and the attack force
    // the defenders'.
    return OddsClassOf(pdata.AttackCasualties(defend_force, true),
                       pdata.DefenseCasualties(attack_force, true));
}

String ForcesText(const MeleeForces &forces)
{
    std::ostringstream text;
    text << "Attack force of " << forces._attack_force << " (actual " << forces._attack_actual
         << ")\n"
         << "Defend force of " << forces._defend_force << " (actual " << forces._defend_actual
         << ")\n";
    return String(text);
}

String OddsText(const MeleeForces &forces, int odds_class, bool fog)
{
    // Under fog neither the forces nor the strength of the advantage is shown, as both would
    // reveal the enemy's numbers.
    if (fog) {
        if (odds_class < 0) return String("Advantage") + " defender";
        if (odds_class > 0) return String("Advantage") + " attacker";
        return String("No prediction");
    }
    const String text = ForcesText(forces);
    switch (odds_class) {
    case 3:
        return text + "Advantage" + " (strong)" + " attacker";
    case 2:
        return text + "Advantage" + " attacker";
    case 1:
        return text + "Advantage" + " (slight)" + " attacker";
    case -1:
        return text + "Advantage" + " (slight)" + " defender";
    case -2:
        return text + "Advantage" + " defender";
    case -3:
        return text + "Advantage" + " (strong)" + " defender";
    default:
        return text + "No prediction";
    }
}

MeleeLosses DrawMeleeLosses(const Pdata &pdata, const MeleeForces &forces, bool optional_results,
                            bool both_mounted, const std::function<void(int &, int &)> &bias)
{
    XC_TRACE(TraceLevel);
    MeleeLosses losses;
    int a = pdata.AttackCasualties(forces._defend_force, false);
    int d = pdata.DefenseCasualties(forces._attack_force, false);
    if (optional_results) {
        const int a2 = pdata.AttackCasualties(forces._defend_force, false);
        const int d2 = pdata.DefenseCasualties(forces._attack_force, false);
        a = (a + a2) / 2;
        d = (d + d2) / 2;
    }
    // Must be settled before quartering: losses of 2 and 3 both become 1, which would turn a win
    // into a tie, and a tie leaves the defender in place.
    losses._defeated = d > a;
    if (both_mounted) {
        a = ScaleDown(a, 1, 4);
        d = ScaleDown(d, 1, 4);
    }
    // Only a defender that holds has its loss capped, at the modified attack force rather than the
    // actual men.
    if (!losses._defeated && d > forces._attack_force) d = forces._attack_force;
    // This overrides a defeat decided above and also spares the defenders disruption.
    if (a >= forces._attack_force) {
        losses._defeated = false;
        losses._disrupt_defenders = false;
    }
    // The bias runs after the cap, so its result is not capped again; an empty function skips this
    // step.
    if (bias) {
        bias(d, a);
        if (d == 0) losses._defeated = false;
    }
    losses._attacker = a;
    losses._defender = d;
    XC_DETAIL("attacker loss %d, defender loss %d, defeated %d", a, d, losses._defeated);
    return losses;
}

namespace {

// The drawing common to both sides: each unit in turn draws a share up to 2 x loss / n, the last
// (or one that would pass the loss) takes the rest; `take` applies a drawn share to its unit and
// says what the unit lost, its `_share` counting towards the loss applied.
std::vector<UnitLoss> ShareLosses(const std::vector<Counter *> &units, int &loss, int n,
                                  const std::function<UnitLoss(Counter &, int)> &take)
{
    std::vector<UnitLoss> result;
    // Kept apart because `loss` is the caller's variable and is overwritten with the applied sum
    // at the end.
    const int total = loss;
    int applied = 0;
    if (n <= 0 || total <= 0) {
        loss = 0;
        return result;
    }
    int i = 1;
    for (Counter *counter : units) {
        // For a loss of 30 over 4 units, 2 * 30 / 4 + 1 = 16, and cutting off the fraction gives
        // shares of 0 to 15.
        int share = static_cast<int>(RandomFraction() * (2 * total / n + 1));
        // The remainder falls to unit number n, so n has to match the length of the list for the
        // full loss to be dealt out.
        if (applied + share > total || i == n) share = total - applied;
        result.push_back(take(*counter, share));
        // Adds what the unit really took, not what was drawn, so a loss too big for a weak unit
        // stays open for those after it. If the last unit cannot absorb the rest, the final `loss`
        // is smaller than the one drawn.
        applied += result.back()._share;
        ++i;
    }
    loss = applied;
    return result;
}

} // namespace

std::vector<UnitLoss> ShareDefenderLosses(const std::vector<Counter *> &units, int &loss, int n,
                                          int strength_point, bool keep_guns,
                                          const std::function<void(Counter &, int)> &fatigue)
{
    return ShareLosses(units, loss, n, [&](Counter &counter, int share) {
        const bool guns = HasGuns(counter);
        // Guards the division below against a strength point of 0.
        const int point = std::max(strength_point, 1);
        // A gun unit's share is capped at the men its guns stand for, not only at whole guns:
        // otherwise a share just short of one more gun than it has would be reported as lost.
        const int present = guns ? counter._strength * point : counter._strength;
        share = std::min(share, present);
        // Only whole guns are lost: a share of 60 at 25 men per gun takes 2 guns, while the full
        // 60 still counts towards the loss.
        int taken = guns ? share / point : share;
        if (fatigue) fatigue(counter, share);
        if (guns && keep_guns) taken = 0;
        counter._strength -= taken;
        return UnitLoss{&counter, share, taken};
    });
}

std::vector<UnitLoss> ShareAttackerLosses(const std::vector<Counter *> &units, int &loss, int n,
                                          const std::function<void(Counter &, int)> &fatigue)
{
    return ShareLosses(units, loss, n, [&](Counter &counter, int share) {
        const int taken = std::min(counter._strength, share);
        if (fatigue) fatigue(counter, taken);
        counter._strength -= taken;
        return UnitLoss{&counter, taken, taken};
    });
}

bool LeavesWithDefenders(const Counter &counter, bool artillery_capture)
{
    if (counter._item == nullptr || !counter._item->IsCombatOrLeader()) return false;
    return !(artillery_capture && counter._item->Type() == ItemUnit && HasGuns(counter));
}

void OverrunGuns(Counter &counter)
{
    // Guns without crews are never disrupted either, as a saved battle reads them back.
    counter._flags2 &= ~CounterTemporaryDisruption;
    counter.ClearFlags(CounterRouted | CounterColumn | CounterDisrupted);
    counter.SetFlags(CounterUncrewed | CounterOverrun);
}

int MeleeLeaderFate(const Pdata &pdata, int side, int roll)
{
    // The side indexes the threshold table, so any other value gets no casualty instead of reading
    // outside it.
    if (side != 0 && side != 1) return -1;
    const auto s = static_cast<size_t>(side);
    // The thresholds are cumulative and must rise in this order: with 5, 8 and 10, a roll of 7
    // kills, 9 captures and 11 does nothing.
    if (roll <= pdata._leader_loss[LeaderMeleeWound][s]) return FallenWounded;
    if (roll <= pdata._leader_loss[LeaderMeleeKill][s]) return FallenKilled;
    if (roll <= pdata._leader_loss[LeaderMeleeCapture][s]) return FallenCaptured;
    return -1;
}

String LeaderFateLine(int fate, const String &name)
{
    // Any value other than wounded or killed reads as captured, so the -1 of MeleeLeaderFate has
    // to be filtered out before this call.
    const char *head = fate == FallenWounded  ? "Wounded: "
                       : fate == FallenKilled ? "Killed: "
                                              : "Captured: ";
    return String(head) + name + "\n";
}

bool CaptureWagon(Counter &wagon, Item *captor, int allowance)
{
    if (captor == nullptr) return false;
    wagon._item = captor;
    // A wagon of strength 5 keeps 2, and one of strength 1 stays at 1 instead of vanishing.
    wagon._strength = std::max(wagon._strength / 2, 1);
    wagon._movement_used = allowance / 2;
    wagon.ClearFlags(CounterFixed);
    return true;
}

String NormalMeleeReport(const MeleeForces &forces, const MeleeLosses &losses, bool leader_casualty,
                         const String &casualties, bool short_texts)
{
    std::ostringstream text;
    // The short form leaves out the forces and the casualty lines; a fallen leader shows only as a
    // remark.
    if (short_texts) {
        text << losses._attacker << " Attacker, " << losses._defender << " Defender";
        if (leader_casualty) text << ", Leader casualty";
        return String(text);
    }
    text << "Loss of " << losses._defender << " to defender and " << losses._attacker
         << " to attacker\n"
         << (losses._defeated ? "Defender defeated\n" : "Attacker fails to take hex\n");
    return String(text) + ForcesText(forces) + casualties;
}

String BridgeMeleeReport(int loss, bool short_texts)
{
    std::ostringstream text;
    if (short_texts)
        text << loss;
    else
        text << "Loss of " << loss << " to bridge\n";
    return String(text);
}

String HeadedLines(const char *heading, const String &lines)
{
    // A heading with nothing under it is dropped, so callers can append the result without testing
    // for lines.
    if (lines.Length() == 0) return String();
    return String(heading) + lines;
}

String SuppliesCapturedText(int wagons)
{
    if (wagons <= 0) return String();
    std::ostringstream text;
    text << wagons << " supply units captured\n";
    return String(text);
}
