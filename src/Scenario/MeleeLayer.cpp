// The melee layer: preparing a melee on the board, its forces and odds, and its resolution.

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Base/Hex.h"
#include "src/Base/Side.h"
#include "src/Scenario/Melee.h"

#include <algorithm>

namespace {

// Gives -1 for a counter without an item, so callers can compare the result with an item type and
// need no null check of their own.
int Kind(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

// A single direction between two neighbours; None otherwise.
DirectionSet DirectionBetween(int x1, int y1, int x2, int y2)
{
    // FromNeighbour fills the set from the two hexes. An index of 6 or more means it is not one
    // single direction, and the caller gets DirectionNone, which CanAttackFrom takes as not
    // adjacent.
    DirectionSet d;
    d.FromNeighbour(x1, y1, x2, y2);
    return DirectionIndex(d) < 6 ? d : DirectionSet(DirectionNone);
}

} // namespace

// Both mounted flags start true because they mean that nobody on foot has been counted so far;
// AddDefender and AddAttacker only turn them false. An empty tally would therefore read as
// mounted, which TallyDefenders corrects for the defenders when their force is 0.
Melee::Melee()
    : _defend_force(0)
    , _defend_count(0)
    , _defend_actual(0)
    , _defenders_mounted(true)
    , _attack_force(0)
    , _attack_count(0)
    , _attack_actual(0)
    , _attackers_mounted(true)
    , _melee_refusal(nullptr)
{}

Melee::~Melee() = default;

// Returns false so that a check can end by returning this call. Only the pointer is kept, so the
// text must outlive the melee check, as a string literal does. Success does not clear the field;
// the command methods read it only after a check has failed.
bool Melee::RefuseMelee(const char *text)
{
    _melee_refusal = text;
    XC_DETAIL("%s", text);
    return false;
}

// Leaves the defending hex alone, so Tally can zero the sums and count again for the same target.
void Melee::ResetTotals()
{
    _defend_force = 0;
    _defend_count = 0;
    _defend_actual = 0;
    _defenders_mounted = true;
    _attack_force = 0;
    _attack_count = 0;
    _attack_actual = 0;
    _attackers_mounted = true;
}

MeleeForces Melee::Forces() const
{
    MeleeForces forces;
    forces._attack_force = _attack_force;
    forces._attack_actual = _attack_actual;
    forces._defend_force = _defend_force;
    forces._defend_actual = _defend_actual;
    return forces;
}

// Lists the neighbours of the defending hex that lie on the board, whether or not an attacker
// stands there, so callers still test CounterAttacking. Without a defending hex the list is empty
// and loops over it do nothing.
std::vector<HexCoord> Melee::AttackingHexes() const
{
    std::vector<HexCoord> hexes;
    if (_defending_hex.IsNone()) return hexes;
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord n;
        if (NeighbourHex(d, _defending_hex._x, _defending_hex._y, Width(), Height(), n))
            hexes.push_back(n);
    }
    return hexes;
}

// ---------------------------------------------------------------- preparation

String Melee::BeginMeleeCommand(int x, int y)
{
    XC_TRACE(TraceLevel);
    return CanMeleeHex(x, y, true) ? String() : String(_melee_refusal);
}

String Melee::AddToMeleeCommand(int x, int y, const int *positions, int count)
{
    XC_TRACE(TraceLevel);
    return CheckAttackers(x, y, positions, count) ? String() : String(_melee_refusal);
}

// The facts are gathered first and judged by MeleeHexRefusal. Only past that is the former melee
// dropped, so a hex refused there leaves the earlier target and its attackers in place. The new
// hex is stored last because ClearMelee resets it.
bool Melee::CanMeleeHex(int x, int y, bool check_phase)
{
    XC_TRACE(TraceLevel);
    // Must come first: the bridge and unit tables below are indexed directly with x and y.
    if (!IsOnMap(x, y)) return RefuseMelee("No units in target hex");
    MeleeHexFacts facts;
    facts._check_phase = check_phase;
    facts._phase_rules = HasOption(OptionPlayInPhases | OptionSeparateMelee);
    facts._phase = CurrentPhase();
    facts._shows_units = HexShowsUnits(x, y);
    facts._in_contact = IsInContact(x, y);
    facts._cleared_by_fire = CostFlag(x, y);
    facts._bridge_value = _bridges[x][y]._value;
    facts._has_units = !_units[x][y].IsEmpty();
    facts._no_live_units = HexHasNoLiveUnits(x, y);
    facts._own_side = HexSide(x, y) == CurrentSide();
    if (const char *refusal = MeleeHexRefusal(facts)) return RefuseMelee(refusal);
    ClearMelee();
    if (IsBridgeTarget(facts)) {
        // The bridge's own value stands in for a defending force. It lasts only until the next
        // Tally, which counts nothing but the counters in the hex.
        _defend_force = _bridges[x][y]._value;
        _defend_actual = _defend_force;
        _defenders_mounted = false;
    } else if (!TallyDefenders(x, y) && !facts._cleared_by_fire) {
        // Reached when no counter without CounterMeleed was found and the hex is not marked as
        // cleared by fire. ClearMelee has already run, so the earlier target is gone too.
        return RefuseMelee(AllMeleedText);
    }
    _defending_hex = HexCoord(x, y);
    return true;
}

bool Melee::CheckAttackers(int x, int y, const int *positions, int count)
{
    XC_TRACE(TraceLevel);
    if (_defending_hex.IsNone()) return RefuseMelee(NoDefendingHexText);
    if (!IsOnMap(x, y) || HexSide(x, y) != CurrentSide())
        return RefuseMelee("Cannot attack using units from other side");
    if (count <= 0 || positions == nullptr) return RefuseMelee(NoAttackersText);
    // Rebuilds the totals from the CounterAttacking flags, so the limits tested in CanAttackFrom
    // take in attackers committed by earlier calls.
    Tally();
    // The counters are found before any is committed: committing does not move them.
    std::vector<HexStack::Node *> nodes;
    for (int i = 0; i < count; ++i) {
        HexStack::Node *node = NodeAt(x, y, positions[i]);
        // A position past the stack selects nothing: refused before anything is committed.
        if (node == nullptr) return RefuseMelee(NoAttackersText);
        nodes.push_back(node);
    }
    // An accepted counter is flagged and added to the totals at once, so the next one is judged
    // with it included. A refusal ends the loop, and counters accepted before it stay committed.
    for (HexStack::Node *node : nodes)
        if (!CanAttackFrom(x, y, node->_value)) return false;
    return true;
}

bool Melee::CanAttackFrom(int x, int y, Counter &counter)
{
    XC_TRACE(TraceFrequent);
    AttackFromFacts facts;
    const DirectionSet d = _defending_hex.IsNone()
                               ? DirectionSet(DirectionNone)
                               : DirectionBetween(x, y, _defending_hex._x, _defending_hex._y);
    facts._adjacent = d != DirectionSet(DirectionNone);
    if (facts._adjacent) {
        // Counts the units that would attack from this hex, leaders left out. With two units
        // already flagged, a new unit gives 3 and a new leader gives 2.
        int n = counter.IsLeader() ? 0 : 1;
        for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next)
            if (node->_value.Has(CounterAttacking) && !node->_value.IsLeader()) ++n;
        facts._attackers_with_it = n;
        facts._can_move_in = UnitMoveCost(counter, x, y, d, n, false) != 0;
        facts._bridge_ok = BridgeMeleeOk(d, n);
        facts._creek = SideFeature(x, y, LayerCreek).Contains(d);
        facts._facing_ok = counter._facing == d || counter._facing.IsAdjacent(d);
    }
    facts._attack_count = _attack_count;
    facts._attack_actual = _attack_actual;
    facts._max_counters = _pdata._max_counters;
    facts._max_stacking = _pdata._max_stacking;
    facts._defenders_mounted = _defenders_mounted;
    if (const char *refusal = AttackFromRefusal(counter, facts)) return RefuseMelee(refusal);
    // The flag comes before AddAttacker, which sums the strength of the flagged units in the hex;
    // set later, this unit's own strength would be missing from the support comparison. The leader
    // bonus is left to Tally, which looks at the whole stack.
    counter.SetFlags(CounterAttacking);
    AddAttacker(counter, x, y, false);
    return true;
}

bool Melee::CanUnitAttack(const Counter &counter)
{
    if (const char *refusal = UnitAttackRefusal(counter)) return RefuseMelee(refusal);
    return true;
}

// Tests facing and the stacking limits against the totals as they stand, and commits nothing:
// neither the flag nor the totals change.
bool Melee::AttackStackingOk(const Counter &counter, int x, int y)
{
    AttackFromFacts facts;
    const DirectionSet d = _defending_hex.IsNone()
                               ? DirectionSet(DirectionNone)
                               : DirectionBetween(x, y, _defending_hex._x, _defending_hex._y);
    facts._facing_ok = counter._facing == d || counter._facing.IsAdjacent(d);
    facts._attack_count = _attack_count;
    facts._attack_actual = _attack_actual;
    facts._max_counters = _pdata._max_counters;
    facts._max_stacking = _pdata._max_stacking;
    facts._defenders_mounted = _defenders_mounted;
    if (const char *refusal = AttackStackingRefusal(counter, facts)) return RefuseMelee(refusal);
    return true;
}

bool Melee::BridgeMeleeOk(DirectionSet direction, int n) const
{
    BridgeMeleeFacts facts;
    facts._attackers = n;
    facts._defending_hex = !_defending_hex.IsNone();
    if (!facts._defending_hex) return false;
    const int x = _defending_hex._x;
    const int y = _defending_hex._y;
    const Bridge &bridge = _bridges[x][y];
    facts._bridge_value = bridge._value;
    // An attack may run along the bridge from either end, so the direction and its opposite both
    // match.
    facts._bridge_on_line = bridge._sides == direction || bridge._sides == direction.Opposite();
    facts._cleared_by_fire = CostFlag(x, y);
    facts._no_live_units = !_units[x][y].IsEmpty() && HexHasNoLiveUnits(x, y);
    facts._held = HexSide(x, y) != -1;
    // The leading colons pick the free function; without them the name would mean this member.
    return ::BridgeMeleeOk(facts);
}

// Counts both sides afresh from the board, so it can be repeated without doubling anything.
// CheckResolve runs it before odds are shown or a melee is resolved.
void Melee::Tally()
{
    XC_TRACE(TraceFrequent);
    ResetTotals();
    if (_defending_hex.IsNone()) return;
    (void)TallyDefenders(_defending_hex._x, _defending_hex._y);
    for (HexCoord n : AttackingHexes()) {
        bool leader = false;
        // A first pass looks for an attacking leader, so the bonus reaches all attackers of his
        // hex wherever he lies in the stack. He gives nothing to other hexes.
        for (const auto *node = _units[n._x][n._y].Head(); node != nullptr; node = node->_next)
            if (node->_value.IsLeader() && node->_value.Has(CounterAttacking)) leader = true;
        for (const auto *node = _units[n._x][n._y].Head(); node != nullptr; node = node->_next)
            if (node->_value.Has(CounterAttacking)) AddAttacker(node->_value, n._x, n._y, leader);
    }
}

// Adds to the force and count without zeroing them, so callers must reset first. The result tells
// whether some counter has not meleed yet; those that have are still passed to AddDefender.
bool Melee::TallyDefenders(int x, int y)
{
    _defenders_mounted = true;
    bool fresh = false;
    for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        AddDefender(node->_value, x, y);
        if (!node->_value.Has(CounterMeleed)) fresh = true;
    }
    if (_defend_force == 0) _defenders_mounted = false;
    return fresh;
}

void Melee::AddDefender(const Counter &counter, int x, int y)
{
    DefenderFacts facts;
    facts._strength_point = _pdata._strength_point;
    facts._quality_rule = HasOption(OptionQualityMeleeModifiers);
    facts._fatigue_level = FatigueLevel(counter);
    facts._max_fatigue = counter._fatigue >= _pdata._max_fatigue;
    facts._leader_in_hex = HasLeader(x, y);
    const ForceShare share = DefenderShare(counter, facts);
    if (!share._counts) return;
    _defend_actual += share._actual;
    _defend_force += share._value;
    ++_defend_count;
    if (!share._mounted) _defenders_mounted = false;
}

void Melee::AddAttacker(const Counter &counter, int x, int y, bool leader_bonus)
{
    // A flagged leader adds no strength of his own; he works through leader_bonus.
    if (Kind(counter) != ItemUnit || _defending_hex.IsNone()) return;
    const int hx = _defending_hex._x;
    const int hy = _defending_hex._y;
    AttackerFacts facts;
    facts._bridge = IsBridgeMelee();
    facts._clear_to_clear = Terrain(x, y) == TerrainClear && Terrain(hx, hy) == TerrainClear;
    // The flank and the support: which defenders have the attacking hex in their front.
    bool faced = false;
    // Guns are converted by _strength_point: were it 50, a battery of 4 would weigh 200 here,
    // while other units weigh their plain strength.
    int facing_strength = 0;
    for (const auto *node = _units[hx][hy].Head(); node != nullptr; node = node->_next) {
        const Counter &c = node->_value;
        if (Kind(c) != ItemUnit || !IsFacing(hx, hy, c._facing, x, y)) continue;
        // One facing unit that has not meleed is enough to deny the flank. A unit that has meleed
        // no longer denies it, but can still add to the facing strength.
        if (!c.Has(CounterMeleed)) faced = true;
        if (IsFireCapable(c))
            facing_strength += HasGuns(c) ? c._strength * _pdata._strength_point : c._strength;
    }
    // Support weighs all flagged units of this hex together, not just the counter being added,
    // which is another reason why Tally recounts once the stack is complete.
    int attacking_strength = 0;
    for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next)
        if (Kind(node->_value) == ItemUnit && node->_value.Has(CounterAttacking))
            attacking_strength += node->_value._strength;
    facts._flank = !faced;
    facts._fire_capable = IsFireCapable(counter);
    facts._support = SupportModifier(facing_strength, attacking_strength);
    // The direction runs outward from the defending hex, because side features and breastworks are
    // looked up in that hex.
    facts._terrain = MeleeTerrainModifier(DirectionBetween(hx, hy, x, y));
    facts._weather = _pdata.WeatherAttackModifier(_weather);
    facts._quality_rule = HasOption(OptionQualityMeleeModifiers);
    facts._fatigue_level = FatigueLevel(counter);
    facts._max_fatigue = counter._fatigue >= _pdata._max_fatigue;
    facts._leader_bonus = leader_bonus;
    const ForceShare share = AttackerShare(counter, facts);
    _attack_actual += share._actual;
    _attack_force += share._value;
    ++_attack_count;
    if (!share._mounted) _attackers_mounted = false;
}

int Melee::MeleeTerrainModifier(DirectionSet direction) const
{
    if (_defending_hex.IsNone() || DirectionIndex(direction) >= 6) return 0;
    const int x = _defending_hex._x;
    const int y = _defending_hex._y;
    // One bit for each layer with a feature on this side: layers 0 and 2 give 1 + 4 = 5.
    unsigned features = 0;
    for (int k = 0; k < FeatureLayerCount; ++k)
        if (SideFeature(x, y, k).Contains(direction)) features |= 1u << k;
    // Positive when the defender stands higher: level 3 against level 1 gives 2.
    int height = 0;
    HexCoord n;
    if (NeighbourHex(direction, x, y, Width(), Height(), n))
        height = ElevationLevel(x, y) - ElevationLevel(n._x, n._y);
    return ::MeleeTerrainModifier(_pdata, features, Breastworks(x, y).Contains(direction), height);
}

bool Melee::IsBridgeMelee() const
{
    if (_defending_hex.IsNone()) return false;
    const int x = _defending_hex._x;
    const int y = _defending_hex._y;
    return !HexShowsUnits(x, y) && !IsInContact(x, y) && !CostFlag(x, y);
}

// An empty string means the melee can go on. The recount makes the totals fit the board as it is
// now.
String Melee::CheckResolve()
{
    if (_defending_hex.IsNone()) return String(NoDefendingHexText);
    Tally();
    if (_attack_actual == 0) return String(NoAttackersText);
    return String();
}

int Melee::OddsClass() const
{
    return MeleeOddsClass(_pdata, _attack_force, _defend_force);
}

// Writes odds only when a defending force is present; for a refusal, a bridge or an automatic
// victory the caller's value stays as it was.
String Melee::ShowOdds(int &odds)
{
    XC_TRACE(TraceLevel);
    const String refusal = CheckResolve();
    if (refusal.Length() > 0) return refusal;
    // Tested before the force, since Tally no longer holds the bridge's value: with no defenders
    // counted, the bridge would pass for an automatic victory.
    if (IsBridgeMelee()) return String(BridgeMeleeText);
    if (_defend_force > 0) {
        odds = OddsClass();
        const int side = CurrentSide();
        const bool fog = HasFogOfWar(side) || HasFogOfWar(OtherSide(side));
        return OddsText(Forces(), odds, fog);
    }
    return String(AutomaticVictoryText);
}

void Melee::ClearMelee()
{
    // The flags go first: AttackingHexes depends on the defending hex, and once that is reset the
    // loop would find no hexes and leave the flags set.
    for (HexCoord n : AttackingHexes())
        ClearHexUnitFlag(n._x, n._y, CounterAttacking);
    _defending_hex = HexCoord();
    ResetTotals();
}
