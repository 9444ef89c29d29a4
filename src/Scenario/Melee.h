#pragma once
// Melee: the checks that refuse a defending hex or an attacker with a fixed text, the modified
// strength each unit adds to its force, the odds class and its display, the losses of both sides
// shared out unit by unit, the leader rolls, the capture of wagons and the melee reports.
//
// These pieces need only counters, the parameter data and the facts the caller gathers about the
// hexes, so they are kept apart from the engine layer that gathers them.

#include "common/addons/lib/Auxiliary.h"
#include "src/Scenario/Rout.h"
#include "src/Units/Fallen.h"

#include <functional>
#include <vector>

class Counter;
class Item;
class Pdata;

// value x a / b (integer division), but a value that was not 0 never becomes 0.
int ScaleDown(int value, int a, int b);
// A percentage modifier m applied to a strength: unchanged for m = 0, else (max(m, -100) + 100) x
// value / 100, so -100 and anything below it leave nothing.
int ApplyMeleeModifier(int value, int modifier);

// ---- checks

// What the caller knows about a hex the player names as the defending hex.
struct MeleeHexFacts
{
    bool _check_phase = false; // the command form: refuse outside the Melee phase
    bool _phase_rules = false; // phase play or the separate melee phase is on
    int _phase = 0;
    bool _shows_units = false; // the hex shows units to the player
    bool _in_contact = false;
    bool _cleared_by_fire = false;
    int _bridge_value = 0;
    bool _has_units = false;
    bool _no_live_units = false; // every unit of the hex is spiked or uncrewed
    bool _own_side = false;      // held by the side to move
};
// The first refusal among the tests that come before the defenders are tallied; null when none.
const char *MeleeHexRefusal(const MeleeHexFacts &facts);
// True when the hex is attacked as a bridge: it shows no units, is not in contact and has no
// cleared-by-fire mark (so only its bridge made it a target).
[[nodiscard]] bool IsBridgeTarget(const MeleeHexFacts &facts);
inline const char *const AllMeleedText = "All units in defending hex have already meleed";

// Whether a unit can attack at all, whatever its hex: the refusal text, null when it may.
const char *UnitAttackRefusal(const Counter &counter);

// What the caller knows about one attacker and the hex it attacks from.
struct AttackFromFacts
{
    bool _adjacent = true;      // the hex touches the defending hex
    bool _can_move_in = true;   // the unit could move into the defending hex
    bool _bridge_ok = false;    // or may attack it as a bridge
    bool _creek = false;        // the hexside crossed carries a creek
    int _attackers_with_it = 1; // committed non-leaders of its hex, itself included
    bool _facing_ok = true;     // it faces the defending hex or a direction next to it
    int _attack_count = 0;      // combat units committed so far
    int _attack_actual = 0;     // men committed so far
    int _max_counters = 0;
    int _max_stacking = 0;
    bool _defenders_mounted = false; // every defender is mounted cavalry
};
// The facing and stacking tests of committing a counter, with the mounted-cavalry rules; null when
// it passes them.
const char *AttackStackingRefusal(const Counter &counter, const AttackFromFacts &facts);
// The full test of committing one counter from its hex, in the fixed order: direction, already
// committed, way in, creek, already meleed, the unit itself, then facing and stacking. Null when
// it may be committed.
const char *AttackFromRefusal(const Counter &counter, const AttackFromFacts &facts);

// What the caller knows about a bridge attacked from one hexside.
struct BridgeMeleeFacts
{
    int _attackers = 0; // non-leaders committed from that hex, the new one included
    bool _defending_hex = false;
    int _bridge_value = 0;
    bool _bridge_on_line = false; // the bridge's hexside is the attack direction or its opposite
    bool _cleared_by_fire = false;
    bool _no_live_units = false; // the hex holds only spiked or uncrewed units
    bool _held = false;          // some side holds the hex
};
[[nodiscard]] bool BridgeMeleeOk(const BridgeMeleeFacts &facts);

// ---- forces

// One unit's part in a force: its men, its modified strength, and whether it may still count as
// mounted cavalry.
struct ForceShare
{
    bool _counts = false;
    int _actual = 0;
    int _value = 0;
    bool _mounted = false;
};

// What the caller knows about a defending unit's situation.
struct DefenderFacts
{
    int _strength_point = 1;
    bool _quality_rule = false; // "Quality Melee Modifiers"
    int _fatigue_level = 0;
    bool _max_fatigue = false; // fatigue at the parameter data's maximum
    bool _leader_in_hex = false;
};
ForceShare DefenderShare(const Counter &counter, const DefenderFacts &facts);

// What the caller knows about an attacking unit's situation.
struct AttackerFacts
{
    bool _bridge = false;         // a bridge melee takes none of the situation modifiers
    bool _clear_to_clear = false; // its hex and the defending hex are both Clear
    bool _flank = false;          // no defender that has not meleed has its hex in front
    bool _fire_capable = false;
    int _support = 0; // from SupportModifier
    int _terrain = 0; // from MeleeTerrainModifier
    int _weather = 0; // the current weather's attack modifier
    bool _quality_rule = false;
    int _fatigue_level = 0;
    bool _max_fatigue = false;
    bool _leader_bonus = false; // a committed leader stands in its hex
};
ForceShare AttackerShare(const Counter &counter, const AttackerFacts &facts);

// 10 when the defenders' fire-capable units facing the attacking hex total at least the men
// attacking from it, 5 when at least half, else 0.
int SupportModifier(int facing_defenders, int attackers_from_hex);

// The features of the defending hex's side toward the attacker (bit k = feature layer k, Trail 0
// to Cut 9), whether breastworks stand there, and how many elevation levels the defending hex
// stands above the attacker's (0 or less for none): the worst feature, breastworks, plus height.
int MeleeTerrainModifier(const Pdata &pdata, unsigned features, bool breastworks, int height);

// ---- odds

// The odds class from the expected losses of the attackers (against the defend force) and of the
// defenders (against the attack force): -3 to 3, positive favouring the attacker.
int OddsClassOf(int attacker_loss, int defender_loss);
// The same from the two forces through the parameter data's expected casualties.
int MeleeOddsClass(const Pdata &pdata, int attack_force, int defend_force);

struct MeleeForces
{
    int _attack_force = 0;
    int _attack_actual = 0;
    int _defend_force = 0;
    int _defend_actual = 0;
};
// "Attack force of A (actual a)\nDefend force of D (actual d)\n".
String ForcesText(const MeleeForces &forces);
// The odds display of a melee with a defend force; under fog of war only the direction.
String OddsText(const MeleeForces &forces, int odds_class, bool fog);
inline const char *const BridgeMeleeText = "Bridge Melee initiated";
inline const char *const AutomaticVictoryText = "Automatic victory";
inline const char *const NoDefendingHexText = "No defending hex has been specified";
inline const char *const NoAttackersText = "No attacking units have been selected";

// ---- resolution

// The drawn losses of a normal melee and whether the defender is defeated.
struct MeleeLosses
{
    int _attacker = 0;
    int _defender = 0;
    bool _defeated = false;
    bool _disrupt_defenders = true;
};
// Draws both losses (twice each, averaged, under "Optional Melee Results"), decides the defeat on
// the full draws, quarters them when mounted cavalry meets mounted cavalry, caps the defender's
// loss when it holds, and lets an attacker loss that reaches the attack force hold the hex.
// `bias` is the side bias applied to (defender loss, attacker loss); a defender loss it brings to
// 0 holds the hex.
MeleeLosses DrawMeleeLosses(const Pdata &pdata, const MeleeForces &forces, bool optional_results,
                            bool both_mounted, const std::function<void(int &, int &)> &bias);

// One unit's loss as shared out.
struct UnitLoss
{
    Counter *_counter = nullptr;
    int _share = 0; // the loss it took, in men
    int _taken = 0; // men or guns off its strength
};

// Shares the defender loss over the units (combat units that have not meleed and are neither
// spiked nor uncrewed, in stack order), n being the defend count: each draws a share up to
// 2 x loss / n, the last (or one that would pass the loss) takes the rest, and no unit loses more
// than it has. Gun units lose guns (a share of strength points each) unless `keep_guns`. `fatigue`
// is called for each unit with its share before its strength falls. The units' strengths are
// reduced; the result lists what each lost, and `loss` becomes the sum applied.
std::vector<UnitLoss> ShareDefenderLosses(const std::vector<Counter *> &units, int &loss, int n,
                                          int strength_point, bool keep_guns,
                                          const std::function<void(Counter &, int)> &fatigue);
// The same for the attackers (committed combat units in direction and stack order), n being the
// attack count; each loses men only, at most its strength.
std::vector<UnitLoss> ShareAttackerLosses(const std::vector<Counter *> &units, int &loss, int n,
                                          const std::function<void(Counter &, int)> &fatigue);

// A counter that leaves with the defenders when they retreat, or is captured when it cannot: a
// fighting unit or leader, except guns under "Artillery Capture", which stay in the hex.
[[nodiscard]] bool LeavesWithDefenders(const Counter &counter, bool artillery_capture);
// Guns taken under "Artillery Capture": no longer routed, disrupted or limbered, uncrewed and
// overrun.
void OverrunGuns(Counter &counter);

// The leader's fate for a roll against its side's cumulative melee thresholds: wounded, killed,
// captured, or -1 for none.
int MeleeLeaderFate(const Pdata &pdata, int side, int roll);
// "Wounded: ", "Killed: " or "Captured: ", the name and a line end.
String LeaderFateLine(int fate, const String &name);

// A wagon taken by the other side: its item becomes `captor` (the other side's wagon item),
// strength halves (at least 1), movement used becomes half the allowance, fixed is cleared. With
// no captor item the wagon cannot change hands: false, nothing changed, and the caller
// eliminates it.
[[nodiscard]] bool CaptureWagon(Counter &wagon, Item *captor, int allowance);

// The reports.
String NormalMeleeReport(const MeleeForces &forces, const MeleeLosses &losses, bool leader_casualty,
                         const String &casualties, bool short_texts);
String BridgeMeleeReport(int loss, bool short_texts);
// The lines of a group ("Leader casualties:\n", "Defending units captured and removed:\n")
// under its heading, empty without lines.
String HeadedLines(const char *heading, const String &lines);
String SuppliesCapturedText(int wagons);

// ---- the engine layer

// Optional rules of melee.
constexpr int OptionOptionalMeleeResults = 0x2;
constexpr int OptionQualityMeleeModifiers = 0x40;
constexpr int OptionArtilleryCapture = 0x20000;
// The terrain flag of the parameter data: units moving in become disrupted.
constexpr int TerrainDisruptsEntry = 0x4;

// The engine layer of melee: one melee at a time is prepared (the defending hex, then the
// attackers hex by hex), shown as odds and resolved.
class Melee : public Rout
{
public:
    Melee();
    ~Melee() override;

    // ---- preparation; the command forms return "" or the refusal text
    String BeginMeleeCommand(int x, int y);
    String AddToMeleeCommand(int x, int y, const int *positions, int count);
    [[nodiscard]] bool CanMeleeHex(int x, int y, bool check_phase);
    [[nodiscard]] bool CheckAttackers(int x, int y, const int *positions, int count);
    [[nodiscard]] bool CanAttackFrom(int x, int y, Counter &counter);
    [[nodiscard]] bool CanUnitAttack(const Counter &counter);
    [[nodiscard]] bool AttackStackingOk(const Counter &counter, int x, int y);
    [[nodiscard]] bool BridgeMeleeOk(DirectionSet direction, int n) const;
    // Recomputes both forces from the board.
    void Tally();
    String CheckResolve();
    String ShowOdds(int &odds);
    [[nodiscard]] bool IsBridgeMelee() const;
    void ClearMelee();
    int OddsClass() const;
    // The hexside, works and height modifier of an attack from the defending hex's side d.
    int MeleeTerrainModifier(DirectionSet direction) const;

    // ---- resolution
    String ResolveMelee();
    String BridgeMelee();
    String NormalMelee();
    String AutomaticVictory();
    using Units::ApplyAdvantage;
    void ApplyAdvantage(int &defender_loss, int &attacker_loss, bool &defeated) const;
    void DefenderLosses(int &loss, bool defeated);
    void AttackerLosses(int &loss, bool held);
    void DefenderLeaderCasualties(String &report, bool &casualty);
    void AttackerLeaderCasualties(String &report, bool &casualty);
    void DefenderRetreat(String &report, HexCoord &hex);
    void CaptureDefenders(String &report);
    void CaptureSupply(String &report);
    void AttackersAdvance();

    HexCoord _defending_hex;
    int _defend_force;
    int _defend_count;
    int _defend_actual;
    bool _defenders_mounted;
    int _attack_force;
    int _attack_count;
    int _attack_actual;
    bool _attackers_mounted;
    const char *_melee_refusal;

protected:
    // Adds every counter of the hex to the defend force; true when one has not meleed.
    [[nodiscard]] bool TallyDefenders(int x, int y);
    void AddDefender(const Counter &counter, int x, int y);
    void AddAttacker(const Counter &counter, int x, int y, bool leader_bonus);
    void ResetTotals();
    void MarkDefenders(bool disrupt);
    void MarkAttackers(bool disrupt);
    // The neighbours of the defending hex on the map, in the order Up to Up-Left.
    std::vector<HexCoord> AttackingHexes() const;
    MeleeForces Forces() const;

private:
    [[nodiscard]] bool RefuseMelee(const char *text);
    // The leaders of one hex roll; the fallen are listed and removed.
    void LeaderRolls(HexCoord hex, bool attackers_only, String &lines);
};
