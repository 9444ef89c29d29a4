/*
 * Decides where a group that must give ground goes, and carries out its retreat after a lost
 * melee. CanRetreatInto judges a single step, ChooseRetreatHex sorts the legal neighbours by
 * friends, enemy distance and facing, and BestRetreatHex ranks what is left by nearby strength.
 * RetreatAfterMelee first removes guns that cannot move, then alternates between choosing a step
 * and moving, and may shed strength when no step is found. A group is an array of stack positions,
 * so a removal or a move has to be followed by DropFromGroup or PruneSelection before the
 * positions are used again.
 */
#include "src/Scenario/Retreat.h"

#include "src/Base/Side.h"

#include <sstream>

namespace {

// One generator shared by ChooserSeed and SetChooserSeed, built empty on the first call. Empty
// means that seeds come from the clock.
std::optional<RandomSC> &FixedSeeds()
{
    static std::optional<RandomSC> seeds;
    return seeds;
}

} // namespace

int ChooserSeed()
{
    std::optional<RandomSC> &seeds = FixedSeeds();
    if (!seeds) return TimeSeed();
    // Each chooser gets the next state of the fixed generator: different, but repeatable.
    (void)seeds->Next();
    return seeds->Seed();
}

void SetChooserSeed(std::optional<int> seed)
{
    // A new value replaces a generator already in use, so setting the same value again restarts
    // the same sequence of seeds.
    if (seed)
        FixedSeeds().emplace(*seed);
    else
        FixedSeeds().reset();
}

int BestScoredDirection(const std::array<std::optional<int>, 6> &scores, RandomChooser &chooser)
{
    int choice = -1;
    int best = 0;
    for (int d = 0; d < static_cast<int>(scores.size()); ++d) {
        if (!scores[d]) continue;
        // The test for no choice yet lets a negative score win although `best` starts at 0. With
        // scores of -30 and then -10, the first is taken because nothing was chosen, the second
        // because -10 is greater than -30.
        if (choice < 0 || *scores[d] > best) {
            best = *scores[d];
            choice = d;
            chooser.TakeBetter();
        } else if (*scores[d] == best && chooser.Offer()) {
            choice = d;
        }
    }
    return choice;
}

// ---------------------------------------------------------------- the retreat layer

namespace {

// A counter without an item yields -1, so callers can compare kinds without a null test of their
// own.
int KindOf(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

// True implies that the counter has an item; BestRetreatHex relies on this when it reads the side
// through `_item`.
bool IsCombat(const Counter &counter)
{
    return KindOf(counter) == ItemUnit;
}

bool GunsOf(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

const Item *FormationOfItem(const Counter &counter)
{
    return counter._item == nullptr ? nullptr : counter._item->_parent;
}

} // namespace

Retreat::Retreat() = default;

Retreat::~Retreat() = default;

int Retreat::EnemyDistanceOf(int x, int y, int side) const
{
    return NearestFriendlyDistance(x, y, OtherSide(side), EnemyRange, -1, -1);
}

// Position 1 is the head of the stack and position 3 is two links on. A position below 1 gives
// null rather than the head.
HexStack::Node *Retreat::NodeAt(int x, int y, int position) const
{
    HexStack::Node *node = _units[x][y].Head();
    for (int p = 1; node != nullptr && p < position; ++p)
        node = node->_next;
    return position >= 1 ? node : nullptr;
}

// Requires 0 <= i < count, and the counter must already be out of the stack, since the renumbering
// assumes the ones behind it have moved up. Dropping entry 0 of {2, 5, 3} leaves {5, 3}, which
// becomes {4, 2}.
void Retreat::DropFromGroup(int *units, int &count, int i)
{
    const int removed = units[i];
    for (int k = i; k + 1 < count; ++k)
        units[k] = units[k + 1];
    --count;
    for (int k = 0; k < count; ++k)
        if (units[k] > removed) --units[k];
}

bool Retreat::CanRetreatInto(int x, int y, int nx, int ny, const int *units, int count,
                             int side) const
{
    if (!IsOnMap(nx, ny)) return false;
    const int enemy = OtherSide(side);
    const int holder = HexSide(nx, ny);
    const bool enemy_held = holder == enemy && holder != -1;
    // A hex held by the enemy can be entered only when no fighters are in it, and not by a group
    // made up of leaders and routed units alone.
    if (enemy_held && (!HexHasNoFighters(nx, ny) || AllLeadersOrRouted(x, y, units, count)))
        return false;
    if (AllGunboats(x, y, units, count) && Terrain(nx, ny) != TerrainWater) return false;
    // A hex the side already holds is open even inside an enemy zone of control; other hexes in
    // such a zone are closed unless the weak zone option is on.
    if (holder != side && (_options & OptionWeakZoc) == 0 && InEnemyZoc(nx, ny, side)) return false;
    if (Terrain(nx, ny) == TerrainBlocked) return false;
    DirectionSet d;
    d.FromNeighbour(x, y, nx, ny);
    if (IsObstacleCrossing(x, y, nx, ny, d)) return false;
    // Entering or leaving water, or taking a road over a creek, needs the whole group in column
    // and on the road, within the load the bridge bears.
    if (Terrain(nx, ny) == TerrainWater || Terrain(x, y) == TerrainWater ||
        IsRoadOverCreek(x, y, d)) {
        if (!AllInColumn(x, y, units, count)) return false;
        if (!FollowsRoad(x, y, nx, ny, CountNonLeaders(x, y, units, count),
                         MaxBridgeLoad(x, y, units, count), enemy_held))
            return false;
    }
    if (AnyHasGuns(x, y, units, count) && Terrain(nx, ny) == TerrainMarsh) return false;
    // Enemy counters are left out of both stacking limits because the retreat captures them before
    // the group moves in. The limits are inclusive: 600 joining 400 fits a maximum of 1000.
    const int there = enemy_held ? 0 : StackStrength(nx, ny, false);
    if (SelectedStackingStrength(x, y, units, count) + there > _pdata._max_stacking) return false;
    const int counters = enemy_held ? 0 : CountUnits(nx, ny);
    if (CountNonLeaders(x, y, units, count) + counters > _pdata._max_counters) return false;
    return true;
}

// `next` can be filled in even when the result is false, because the neighbour is found before the
// step is judged. Callers must go by the result.
bool Retreat::IsLegalStep(int x, int y, DirectionSet d, const int *units, int count, int side,
                          HexCoord &next) const
{
    return Neighbour(d, x, y, next) && CanRetreatInto(x, y, next._x, next._y, units, count, side);
}

// A hex scores the strength of friendly combat units within EnemyRange minus that of enemy ones,
// regardless of how near they are. Friends of 400 men against 10 enemy guns give 400 - 10 * 25 =
// 150. The retreating group is within range of all its neighbours and so adds the same to each
// score, which leaves the ranking unchanged.
HexCoord Retreat::BestRetreatHex(int x, int y, int side, DirectionSet directions) const
{
    std::array<std::optional<int>, 6> scores;
    std::array<HexCoord, 6> hexes;
    for (int i = 0; i < 6; ++i) {
        const DirectionSet d = DirectionFromIndex(i);
        if (!directions.Contains(d) || !Neighbour(d, x, y, hexes[i])) continue;
        int min_x = 0;
        int max_x = 0;
        int min_y = 0;
        int max_y = 0;
        const HexCoord n = hexes[i];
        ClampRange(n._x, n._y, EnemyRange, min_x, max_x, min_y, max_y);
        int score = 0;
        for (int hx = min_x; hx <= max_x; ++hx)
            for (int hy = min_y; hy <= max_y; ++hy) {
                // ClampRange gives a rectangle of columns and rows; this test cuts it down to the
                // hexes truly in range.
                if (HexDistance(n._x, n._y, hx, hy) > EnemyRange) continue;
                for (const auto *node = _units[hx][hy].Head(); node != nullptr;
                     node = node->_next) {
                    const Counter &c = node->_value;
                    if (!IsCombat(c)) continue;
                    const int strength = GunsOf(c) ? c._strength * ScorePerGun : c._strength;
                    score += c._item->_side == side ? strength : -strength;
                }
            }
        scores[i] = score;
    }
    // One seed is drawn per call, tie or not, so under a fixed seed the number of calls made
    // before also shapes the outcome.
    RandomChooser chooser(ChooserSeed());
    const int best = BestScoredDirection(scores, chooser);
    return best < 0 ? HexCoord() : hexes[best];
}

// Each related hex counts once, whatever its strength, and the average is cut to whole numbers:
// (4, 6) and (5, 9) give (4, 7). The result is only a point to head for and may be a hex where no
// friend stands. The hex (x, y) itself is left out.
HexCoord Retreat::FriendlyCentre(int x, int y, int radius, const Item *formation, int mode) const
{
    if (formation == nullptr) return HexCoord();
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    ClampRange(x, y, radius, min_x, max_x, min_y, max_y);
    long long sum_x = 0;
    long long sum_y = 0;
    int counted = 0;
    for (int hx = min_x; hx <= max_x; ++hx)
        for (int hy = min_y; hy <= max_y; ++hy) {
            if ((hx == x && hy == y) || HexDistance(x, y, hx, hy) > radius) continue;
            const Item *g = nullptr;
            // The first counter that yields a formation speaks for the whole hex; a counter whose
            // formation is null does not end the search.
            for (const auto *node = _units[hx][hy].Head(); node != nullptr && g == nullptr;
                 node = node->_next) {
                const Counter &c = node->_value;
                if (mode == 1 && c.IsLeader()) {
                    const Item *led = c.Formation();
                    if (led != nullptr && led->Type() <= ItemDivision) g = led;
                } else if (mode == 0 && IsCombat(c)) {
                    g = FormationOfItem(c);
                } else if (mode == -1 && KindOf(c) != ItemSupply) {
                    g = c.IsLeader() ? c.Formation() : FormationOfItem(c);
                }
            }
            if (g == nullptr) continue;
            // Mode 1 also accepts leaders of formations above the given one. The other modes
            // accept just the formation itself and those inside it.
            const bool related = (mode == 1 ? Item::Contains(g, formation) : g == formation) ||
                                 Item::Contains(formation, g);
            if (!related) continue;
            sum_x += hx;
            sum_y += hy;
            ++counted;
        }
    if (counted == 0) return HexCoord();
    return HexCoord(static_cast<int>(sum_x / counted), static_cast<int>(sum_y / counted));
}

// Tries three passes in order and returns the first hex found: toward friends if asked, away from
// the enemy, then through the rear. A group with no enemy nearer than EnemyRange gets no hex, as
// does an empty hex.
HexCoord Retreat::ChooseRetreatHex(int x, int y, const int *units, int count, bool prefer_friends)
{
    const int side = HexSide(x, y);
    if (side < 0) return HexCoord();
    const int enemy = OtherSide(side);
    const int e = EnemyDistanceOf(x, y, side);
    if (e >= EnemyRange) return HexCoord();

    std::array<HexCoord, 6> legal;
    std::array<bool, 6> is_legal{};
    for (int i = 0; i < 6; ++i)
        is_legal[i] = IsLegalStep(x, y, DirectionFromIndex(i), units, count, side, legal[i]);

    // Toward friends.
    bool break_contact = false;
    // The search is limited to 2 hexes, so a result of 2 means that the step leaves no effective
    // enemy adjacent.
    for (int i = 0; i < 6; ++i)
        if (is_legal[i] && NearestFriendlyDistance(legal[i]._x, legal[i]._y, enemy, 2, -1, -1) == 2)
            break_contact = true;
    // A group next to the enemy heads for friends only if some legal step breaks contact.
    if (prefer_friends && (e > 1 || (e == 1 && break_contact))) {
        const Item *f = nullptr;
        // The formation comes from the first combat counter in the hex that has one, which need
        // not belong to the group.
        for (const auto *node = _units[x][y].Head(); node != nullptr && f == nullptr;
             node = node->_next)
            if (IsCombat(node->_value)) f = FormationOfItem(node->_value);
        HexCoord target = FriendlyCentre(x, y, FriendRadius, f, 1);
        if (target.IsNone()) target = FriendlyCentre(x, y, FriendRadius, f, 0);
        if (!target.IsNone()) {
            DirectionSet toward(0);
            const int here = HexDistance(HexCoord(x, y), target);
            for (int i = 0; i < 6; ++i) {
                // A hex toward friends must be empty, farther from the enemy than now and nearer
                // to the target, all three.
                if (!is_legal[i] || !_units[legal[i]._x][legal[i]._y].IsEmpty()) continue;
                if (EnemyDistanceOf(legal[i]._x, legal[i]._y, side) <= e) continue;
                if (HexDistance(legal[i], target) < here) toward.Add(DirectionFromIndex(i));
            }
            const HexCoord best = BestRetreatHex(x, y, side, toward);
            if (!best.IsNone()) return best;
        }
    }

    // Away from the enemy.
    DirectionSet first(0);
    DirectionSet second(0);
    const int friends_here = NearestFriendlyDistance(x, y, side, EnemyRange, x, y);
    for (int i = 0; i < 6; ++i) {
        if (!is_legal[i] || EnemyDistanceOf(legal[i]._x, legal[i]._y, side) <= e) continue;
        const bool empty = _units[legal[i]._x][legal[i]._y].IsEmpty();
        // First choice are empty hexes that bring friends no farther away than they are now.
        // Occupied or more isolated hexes are used only when there are none of these.
        if (empty && NearestFriendlyDistance(legal[i]._x, legal[i]._y, side, EnemyRange, x, y) <=
                         friends_here)
            first.Add(DirectionFromIndex(i));
        else
            second.Add(DirectionFromIndex(i));
    }
    HexCoord best = BestRetreatHex(x, y, side, first.IsEmpty() ? second : first);
    if (!best.IsNone()) return best;

    // Through the rear.
    DirectionSet allowed(0);
    for (int k = 0; k < count; ++k) {
        const HexStack::Node *node = NodeAt(x, y, units[k]);
        if (node == nullptr || !IsCombat(node->_value)) continue;
        // A routed unit flees the way it faces, any other unit falls back opposite to its facing.
        // Each unit opens that direction and the two beside it.
        const DirectionSet back =
            node->_value.IsRouted() ? node->_value._facing : node->_value._facing.Opposite();
        if (DirectionIndex(back) > 5) continue;
        allowed.Add(back);
        allowed.Add(back.Clockwise());
        allowed.Add(back.CounterClockwise());
    }
    first = DirectionSet(0);
    second = DirectionSet(0);
    for (int i = 0; i < 6; ++i) {
        const DirectionSet d = DirectionFromIndex(i);
        if (!is_legal[i] || !allowed.Contains(d)) continue;
        const int distance = EnemyDistanceOf(legal[i]._x, legal[i]._y, side);
        // The pass before returns whenever a legal hex is farther from the enemy, so here `>=`
        // amounts to an equal distance. With the enemy 3 hexes off, a step that brings it to 2 is
        // refused.
        if (distance >= e)
            first.Add(d);
        else if (distance == 0)
            second.Add(d);
    }
    return BestRetreatHex(x, y, side, first.IsEmpty() ? second : first);
}

// Sheds one point at a time and asks again after each, since a smaller group may pass a stacking
// or bridge limit that stopped it before.
HexCoord Retreat::NextRetreatStep(HexCoord hex, int *units, int &count, String &names, int &shed)
{
    for (;;) {
        const HexCoord next = ChooseRetreatHex(hex._x, hex._y, units, count, false);
        if (!next.IsNone() || (_options & OptionPartialRetreats) == 0 || count == 0) return next;
        // Shed one strength point of a unit chosen evenly, and look again.
        int chosen = -1;
        int seen = 0;
        for (int k = 0; k < count; ++k) {
            const HexStack::Node *node = NodeAt(hex._x, hex._y, units[k]);
            if (node == nullptr || !IsCombat(node->_value)) continue;
            ++seen;
            // Keeps the n-th candidate with a chance of 1 in n. With a uniform fraction and three
            // units, each ends up chosen one time in three, without counting them first.
            if (RandomFraction() * seen < 1.0L) chosen = k;
        }
        if (chosen < 0) return HexCoord();
        HexStack::Node *node = NodeAt(hex._x, hex._y, units[chosen]);
        Counter &unit = node->_value;
        unit._strength -= 1;
        ++shed;
        AddLosses(unit._item, hex._x, hex._y, 1, unit.Has(CounterSpiked), false);
        if (unit._strength <= 0) {
            // The name has to be read before RemoveToDead takes the counter out of the stack, and
            // the group is renumbered after that.
            names += unit.Name();
            names += "\n";
            RemoveToDead(hex._x, hex._y, node);
            DropFromGroup(units, count, chosen);
        }
    }
}

String Retreat::RetreatAfterMelee(HexCoord &hex, int *units, int &count, int steps)
{
    String report;
    const int side = HexSide(hex._x, hex._y);
    // Guns that cannot leave.
    String lost_guns;
    // `k` does not advance after a drop, because the next entry has moved into its place.
    for (int k = 0; k < count;) {
        HexStack::Node *node = NodeAt(hex._x, hex._y, units[k]);
        if (node == nullptr) {
            DropFromGroup(units, count, k);
            continue;
        }
        Counter &c = node->_value;
        // Guns get away only in column, crewed and not emplaced; gunboats are exempt from this and
        // always stay in the group.
        const bool can_leave = c.IsColumn() && !c.Has(CounterEmplaced) && !c.IsUncrewed();
        if (!GunsOf(c) || KindOf(c) == ItemGunboat || can_leave) {
            ++k;
            continue;
        }
        lost_guns += c.Name();
        lost_guns += "\n";
        // Guns lost while crewed and unspiked also cost their side ammunition. With a share of 10,
        // a battery of 4 guns takes 40 from the pool under the per-cannon option and 10 without
        // it.
        if (!c.Has(CounterSpiked) && !c.IsUncrewed()) {
            const int share = AmmoPerGun(c._item->_side);
            ConsumePool(c._item->_side,
                        (_options & OptionPerCannonAmmo) != 0 ? share * c._strength : share);
        }
        AddLosses(c._item, hex._x, hex._y, c._strength, c.Has(CounterSpiked), false);
        RemoveToDead(hex._x, hex._y, node);
        DropFromGroup(units, count, k);
    }
    if (!lost_guns.IsEmpty()) {
        report += "Units that could not leave hex and were eliminated:\n";
        report += lost_guns;
    }
    if (count == 0) return report;

    FitSelectionToStacking(hex._x, hex._y, units, count);
    String names;
    int shed = 0;
    bool stopped = false;
    for (int step = 0; step < steps && count > 0; ++step) {
        const HexCoord next = NextRetreatStep(hex, units, count, names, shed);
        if (next.IsNone()) {
            // Tells a group with nowhere to go from one that has taken all its steps; only the
            // former can be eliminated below.
            stopped = true;
            break;
        }
        const int holder = HexSide(next._x, next._y);
        // Captures come before the move, as CanRetreatInto assumed when it counted no strength for
        // an enemy-held hex.
        if (holder != -1 && holder != side) CaptureInHex(next._x, next._y);
        (void)MoveTo(hex._x, hex._y, next._x, next._y, units, count);
        hex = next;
        PruneSelection(hex._x, hex._y, units, count);
        if (HasBridge(hex._x, hex._y))
            for (int k = 0; k < count; ++k)
                if (HexStack::Node *node = NodeAt(hex._x, hex._y, units[k]))
                    node->_value.SetFlags(CounterColumn);
    }
    // A group that is stuck outside enemy zones of control stays where it is and survives.
    if (stopped && count > 0 && InEnemyZoc(hex._x, hex._y, side)) {
        names = String();
        for (int k = 0; k < count; ++k) {
            const HexStack::Node *node = NodeAt(hex._x, hex._y, units[k]);
            if (node == nullptr) continue;
            const Counter &c = node->_value;
            names += c.Name();
            names += "\n";
            if (GunsOf(c) && !c.Has(CounterSpiked) && !c.IsUncrewed() && c._item != nullptr) {
                const int share = AmmoPerGun(c._item->_side);
                ConsumePool(c._item->_side,
                            (_options & OptionPerCannonAmmo) != 0 ? share * c._strength : share);
            }
            // Leaders are recorded as captured while their counters still exist; EliminateUnits
            // comes after this loop for that reason.
            if (c.IsLeader()) AddFallenLeader(c, hex._x, hex._y, FallenCaptured);
        }
        EliminateUnits(hex._x, hex._y, units, count);
        count = 0;
    }
    if (!names.IsEmpty()) {
        report += "Units that could not retreat out of ZOC and were eliminated:\n";
        report += names;
    }
    if (shed > 0) {
        std::ostringstream text;
        text << shed << " lost due to overstacking or ZOC\n\n";
        report += String(text);
    }
    return report;
}
