// Deployment of a formation's subordinates along a front around its objective: the first to the
// objective, the next to two flank hexes beyond those already placed, the rest with the parent.

#include "src/Ai/Control.h"
#include "src/Base/Misc.h"

#include <algorithm>

namespace {

// The optional rule under which the defender fires automatically.
constexpr int AutomatedDefensiveFire = 0x400;
// The front holds three flank hexes before a fourth placement joins the parent.
constexpr int FrontGroup = 4;
constexpr int PercentScale = 100;

// One term of a flank shift: 0, the width f or its halves u and v, with a sign.
enum Term { Z, PF, MF, PU, MU, PV, MV };

// The shift of one flank as a term for each axis. With f = 5 the halves are u = 2 and v = 3, so
// {MU, PV} means x - 2 and y + 3.
struct Shift
{
    Term _dx;
    Term _dy;
};

// [octant][attack][left, right]
constexpr Shift Shifts[OctantCount][2][2] = {
    {{{MU, PV}, {PF, Z}}, {{MF, Z}, {PU, MV}}}, {{{MF, Z}, {PU, PV}}, {{MU, MV}, {PF, Z}}},
    {{{PF, Z}, {MU, MV}}, {{PU, PV}, {MF, Z}}}, {{{PU, MV}, {MF, Z}}, {{PF, Z}, {MU, PV}}},
    {{{Z, PF}, {PV, MU}}, {{MV, PU}, {Z, MF}}}, {{{MV, MU}, {Z, PF}}, {{Z, MF}, {PV, PU}}},
    {{{PV, PU}, {Z, MF}}, {{Z, PF}, {MV, MU}}}, {{{Z, MF}, {MV, PU}}, {{PV, MU}, {Z, PF}}},
};

// Z leaves the switch and yields 0, so that axis stays put.
int TermValue(Term term, int f, int u, int v)
{
    switch (term) {
    case PF:
        return f;
    case MF:
        return -f;
    case PU:
        return u;
    case MU:
        return -u;
    case PV:
        return v;
    case MV:
        return -v;
    case Z:
        break;
    }
    return 0;
}

// Shifts the hex in place and may push it off the map; Frontage clamps it afterwards.
void Apply(const Shift &shift, int f, int u, int v, HexCoord &hex)
{
    hex._x += TermValue(shift._dx, f, u, v);
    hex._y += TermValue(shift._dy, f, u, v);
}

// Clears both flags before judging anew, so a copied order does not carry over an old state. The
// cast matters: 3 effective of 8 nominal is 0.375, where integer division would give 0. Without
// nominal strength the order is not marked weak, and the division is skipped.
void SetWeakFlag(Order &order, const Assess &assessment)
{
    order._flags &= ~(OrderWeak | OrderCrossingAhead);
    const int nominal = assessment.NominalTotal();
    if (nominal > 0 &&
        static_cast<double>(assessment.EffectiveTotal()) / nominal < OrderSet::WeakShare)
        order._flags |= OrderWeak;
}

} // namespace

// The map test must come before the terrain is read. Gunboats open water hexes, but marsh stays
// unusable for them too.
bool Control::IsUnusableSpot(int x, int y, bool gunboats) const
{
    if (!IsOnMap(x, y)) return true;
    const int terrain = Terrain(x, y);
    return terrain == TerrainMarsh || (terrain == TerrainWater && !gunboats);
}

// On a map 20 hexes wide, x = -3 becomes 0 and x = 23 becomes 19. The inner max keeps the upper
// bound from falling below the lower one on an empty map, which std::clamp requires.
HexCoord Control::ClampToMap(HexCoord hex) const
{
    return HexCoord(std::clamp(hex._x, 0, std::max(Width() - 1, 0)),
                    std::clamp(hex._y, 0, std::max(Height() - 1, 0)));
}

// The tests run in order of precedence. Automatic defensive fire in its phase admits even fixed
// formations and those without strength; after that, these two are turned away.
bool Control::CanJoin(const Assess &assessment, int type) const
{
    if (CurrentPhase() == DefensiveFirePhase && (_options & AutomatedDefensiveFire) != 0)
        return true;
    const int nominal = assessment.NominalTotal();
    if (assessment._all_fixed || nominal == 0) return false;
    const Item *f = assessment._formation;
    // Multiplies before dividing to get a whole percentage: 30 effective of 70 nominal gives 3000
    // / 70 = 42. Below the floor a division is kept out of OrderAttack but may join under any
    // other type. The zero test above protects the division.
    if (_army_plan && f != nullptr && f->Type() == ItemDivision &&
        assessment.EffectiveTotal() * PercentScale / nominal < _aidata._division_floor)
        return type != OrderAttack;
    return true;
}

// Splits the list in three. Orders whose formation has no assessment are dropped. Orders without a
// type, or all of them after a change, are taken out and become candidates if CanJoin agrees. The
// rest stay, and those of the same arm mark their objectives as taken.
void Control::SelectCandidates(List<Order> &list, List<Order> &candidates, List<HexCoord> &taken,
                               bool cavalry, bool artillery, int type, bool changed)
{
    for (auto *n = list.Head(); n != nullptr;) {
        // The successor and a copy of the order are fetched first, because the node may be removed
        // below.
        auto *next = n->_next;
        const Order s = n->_value;
        const Assess *sa =
            s._formation == nullptr ? nullptr : _orderset.FindAssessment(s._formation);
        if (sa == nullptr) {
            list.Remove(n);
        } else if (s._type == OrderNone || changed) {
            list.Remove(n);
            if (CanJoin(*sa, type)) candidates.Append(s);
        } else if (sa->_all_cavalry == cavalry && sa->_all_artillery == artillery) {
            taken.Append(s._objective);
        }
        n = next;
    }
}

// Expects an assessment for the order's formation, which is dereferenced at once. Each successful
// placement removes one candidate, so the loop ends when all are placed or when one placement
// fails.
void Control::DeploySubordinates(const Order &order, List<Order> &list, bool changed)
{
    if (order._formation == nullptr) return;
    const Assess a = *_orderset.FindAssessment(order._formation);
    const HexCoord c = a.Centre();
    List<Order> candidates;
    List<HexCoord> taken;
    SelectCandidates(list, candidates, taken, a._all_cavalry, a._all_artillery, order._type,
                     changed);
    // Candidates left when placing fails get no order from this planning.
    while (candidates.Head() != nullptr &&
           PlaceSubordinate(list, candidates, taken, order, c._x, c._y, a._all_cavalry,
                            a._all_artillery, a._all_gunboats)) {
    }
}

// Fits newly arrived formations in beside the existing orders. Unlike SelectCandidates it drops
// nothing from the list, and the objectives of all arms count as taken.
void Control::PlaceArrivedSubordinates(const Order &order, List<Order> &list)
{
    if (order._formation == nullptr) return;
    List<Order> candidates;
    List<HexCoord> taken;
    for (auto *n = list.Head(); n != nullptr;) {
        auto *next = n->_next;
        const Order s = n->_value;
        const Assess *sa =
            s._formation == nullptr ? nullptr : _orderset.FindAssessment(s._formation);
        if (s._type == OrderNone && sa != nullptr && sa->_all_arrived && sa->NominalTotal() > 0) {
            candidates.Append(s);
            list.Remove(n);
        } else if (!s._objective.IsNone()) {
            taken.Append(s._objective);
        }
        n = next;
    }
    const HexCoord c = _orderset.FindAssessment(order._formation)->Centre();
    // With all three arm flags false, a formation made up wholly of cavalry, artillery or gunboats
    // fails the test for a flank hex and is sent to the parent's objective.
    while (candidates.Head() != nullptr &&
           PlaceSubordinate(list, candidates, taken, order, c._x, c._y, false, false, false)) {
    }
}

// Places one candidate: finds the two flank hexes, lets a rule pick flank and candidate, then
// moves the candidate's order to the list. A false return comes before any change to the lists.
bool Control::PlaceSubordinate(List<Order> &list, List<Order> &candidates, List<HexCoord> &taken,
                               const Order &order, int cx, int cy, bool cavalry, bool artillery,
                               bool gunboats)
{
    const HexCoord objective = order._objective;
    if (!IsOnMap(objective._x, objective._y) || order._formation == nullptr) return false;
    HexCoord left;
    HexCoord right;
    Frontage(order, cx, cy, taken, gunboats, left, right);
    // The number of hexes taken steers the choice. When not attacking, an even count measures
    // flanks from the objective and an odd count from the enemy, so the rules alternate; an army
    // uses the enemy each time.
    const int n = taken.Count();
    FlankChoice choice;
    bool chosen = false;
    if (Order::IsAttack(order._type))
        chosen = ChooseAttacker(left, right, candidates, choice);
    else if (n % 2 == 0 && order._formation->Type() != ItemArmy)
        chosen = ChooseByObjective(left, right, candidates, objective._x, objective._y, choice);
    else
        chosen = ChooseByEnemy(left, right, candidates, choice);
    if (!chosen || choice._candidate == nullptr) return false;

    Order q = choice._candidate->_value;
    // A subordinate that already has a sequence keeps it; 0 means that it takes over the parent's.
    const int sequence = q._sequence != 0 ? q._sequence : order._sequence;
    const Assess qa = *_orderset.FindAssessment(q._formation);
    // With three hexes taken, (3 + 1) % 4 is 0 and the candidate joins the parent. Such a
    // placement does not add to the taken hexes, so the count stays at 3 and the following
    // candidates join the parent as well.
    const bool suits = (!qa._all_artillery || artillery) && (!qa._all_cavalry || cavalry) &&
                       (!qa._all_gunboats || gunboats) && (n + 1) % FrontGroup != 0 &&
                       !IsUnusableSpot(choice._flank._x, choice._flank._y, qa._all_gunboats);
    if (suits) {
        q.Set(order._type, choice._flank._x, choice._flank._y, choice._mode, sequence);
        taken.Append(choice._flank);
    } else {
        q.Set(order._type, objective._x, objective._y, order._mode, sequence);
    }
    // The node is gone after this, so everything needed from it has been copied before.
    candidates.Remove(choice._candidate);
    SetWeakFlag(q, qa);
    list.Append(q);
    return true;
}

// Integer arithmetic rounds down: a brigade distance of 5 gives 15 / 2 = 7. For a division
// distance of 4 an army gets 6, or 12 under an army plan. The side is checked because it indexes
// the distance tables; other types of item get no width.
int Control::FrontageWidth(const Order &order) const
{
    const Item *f = order._formation;
    if (f == nullptr || (f->_side != 0 && f->_side != 1)) return 0;
    const int s = f->_side;
    const int brigade = _pdata._command_distance[0][s];
    const int division = _pdata._command_distance[1][s];
    switch (f->Type()) {
    case ItemDivision:
    case ItemBrigade:
        return 3 * brigade / 2;
    case ItemArmy:
        if (_army_plan) return 3 * division;
        return 3 * division / 2;
    case ItemCorps:
        return 3 * division / 2;
    default:
        return 0;
    }
}

// Finds the outermost taken hexes as seen along the line from the formation's centre to the
// objective, then moves out from them by the width.
void Control::Frontage(const Order &order, int cx, int cy, const List<HexCoord> &taken,
                       bool gunboats, HexCoord &left, HexCoord &right) const
{
    const HexCoord objective = order._objective;
    const int d = FrontageWidth(order);
    const int f = order._type == OrderAttackExtreme ? d / 2 : d;
    const int side = order._formation == nullptr ? -1 : order._formation->_side;
    left = objective;
    right = objective;
    // With nothing taken yet both flanks stay on the objective, which is how the first subordinate
    // gets it.
    if (taken.Head() == nullptr || IsNegativeObjective(objective._x, objective._y, side)) return;
    const int octant = Order::Direction(cx, cy, objective._x, objective._y);
    FlankHexes(octant, objective._x, objective._y, taken, left, right);
    ShiftFlanks(octant, Order::IsAttack(order._type), f, left, right);
    // Clamping comes before the terrain test, so a flank beyond the map is pulled to its edge
    // rather than given up as unusable.
    left = ClampToMap(left);
    right = ClampToMap(right);
    if (IsUnusableSpot(left._x, left._y, gunboats)) left = objective;
    if (IsUnusableSpot(right._x, right._y, gunboats)) right = objective;
}

// Starts both flanks at the objective and replaces one when a taken hex lies strictly farther out
// by the octant's measure, so ties keep the earlier hex. In octant 0 with objective (10,10), taken
// (8,11) has sum 19 < 20 and becomes left; (13,9) has x 13 > 10 and becomes right.
void Control::FlankHexes(int octant, int ox, int oy, const List<HexCoord> &taken, HexCoord &left,
                         HexCoord &right)
{
    left = HexCoord(ox, oy);
    right = HexCoord(ox, oy);
    // The sum is constant along one diagonal of the coordinates and the difference along the
    // other, which lets slanting fronts be compared by a single number.
    const auto sum = [](HexCoord h) {
        return h._x + h._y;
    };
    const auto diff = [](HexCoord h) {
        return h._y - h._x;
    };
    for (const auto *n = taken.Head(); n != nullptr; n = n->_next) {
        const HexCoord q = n->_value;
        bool to_left = false;
        bool to_right = false;
        switch (octant) {
        case 0:
            to_left = sum(q) < sum(left);
            to_right = q._x > right._x;
            break;
        case 1:
            to_left = q._x < left._x;
            to_right = diff(q) < diff(right);
            break;
        case 2:
            to_left = q._x > left._x;
            to_right = diff(q) > diff(right);
            break;
        case 3:
            to_left = sum(q) > sum(left);
            to_right = q._x < right._x;
            break;
        case 4:
            to_left = q._y < left._y;
            to_right = sum(q) > sum(right);
            break;
        case 5:
            to_left = diff(q) > diff(left);
            to_right = q._y < right._y;
            break;
        case 6:
            to_left = diff(q) < diff(left);
            to_right = q._y > right._y;
            break;
        case 7:
            to_left = q._y > left._y;
            to_right = sum(q) < sum(right);
            break;
        default:
            break;
        }
        if (to_left) left = q;
        if (to_right) right = q;
    }
}

// Looks up one signed shift for each flank. In octant 0 on defence with f = 7, u is 3 and v is 4:
// left (8,11) moves to (5,15) and right (13,9) to (20,9). An octant out of range leaves both as
// they are.
void Control::ShiftFlanks(int octant, bool attack, int f, HexCoord &left, HexCoord &right)
{
    if (octant < 0 || octant >= OctantCount) return;
    const int u = f / 2;
    const int v = (f + 1) / 2;
    const auto &row = Shifts[octant][attack ? 1 : 0];
    Apply(row[0], f, u, v, left);
    Apply(row[1], f, u, v, right);
}

// Compares each candidate with strength against both flanks and takes the shortest distance
// overall, so flank and candidate are settled together.
bool Control::ChooseAttacker(HexCoord left, HexCoord right, List<Order> &candidates,
                             FlankChoice &choice)
{
    int best = FarAway;
    bool chosen = false;
    for (auto *n = candidates.Head(); n != nullptr; n = n->_next) {
        if (n->_value._formation == nullptr) continue;
        const Assess *a = _orderset.FindAssessment(n->_value._formation);
        if (a->NominalTotal() <= 0) continue;
        const HexCoord z = a->Centre();
        const HexCoord flanks[2] = {left, right};
        const int modes[2] = {OrderModeAttackFirstFlank, OrderModeAttackSecondFlank};
        for (int i = 0; i < 2; ++i) {
            if (flanks[i].IsNone()) continue;
            const int e = HexDistance(z, flanks[i]);
            // The random number is drawn only at a tie, so changing the order of these tests or of
            // the loops changes the sequence of draws. When both flanks are the same hex, the coin
            // settles merely the mode.
            if (e < best || (e == best && RandomFraction() < 0.5L)) {
                choice._flank = flanks[i];
                choice._mode = modes[i];
                choice._candidate = n;
                best = e;
                chosen = true;
            }
        }
    }
    return chosen;
}

// Settles the flank first and then finds the nearest candidate with strength. The choice is filled
// in at the end, so a false return leaves it untouched.
bool Control::ChooseFlank(HexCoord left, HexCoord right, List<Order> &candidates, int left_measure,
                          int right_measure, int left_mode, FlankChoice &choice)
{
    HexCoord flank = left;
    int mode = left_mode;
    // Identical flanks skip the coin and keep the left mode. With measures 4 and 3 the right flank
    // wins.
    if (left != right && (right_measure < left_measure ||
                          (right_measure == left_measure && RandomFraction() < 0.5L))) {
        flank = right;
        // Relies on the mode for the right flank being numbered directly after the one for the
        // left.
        mode = left_mode + 1;
    }
    if (flank.IsNone()) return false;
    int best = FarAway;
    List<Order>::Node *pick = nullptr;
    for (auto *n = candidates.Head(); n != nullptr; n = n->_next) {
        if (n->_value._formation == nullptr) continue;
        const Assess *a = _orderset.FindAssessment(n->_value._formation);
        if (a->NominalTotal() <= 0) continue;
        const int d = HexDistance(a->Centre(), flank);
        // Equal distances keep the earlier candidate. The null test accepts the first one even at
        // a distance equal to FarAway.
        if (pick == nullptr || d < best) {
            pick = n;
            best = d;
        }
    }
    if (pick == nullptr) return false;
    choice._flank = flank;
    choice._mode = mode;
    choice._candidate = pick;
    return true;
}

// Measures each flank by its distance from the objective, so the side that reaches out less is
// filled first and the front stays centred.
bool Control::ChooseByObjective(HexCoord left, HexCoord right, List<Order> &candidates, int ox,
                                int oy, FlankChoice &choice)
{
    const HexCoord objective(ox, oy);
    return ChooseFlank(left, right, candidates, HexDistance(left, objective),
                       HexDistance(right, objective), OrderModeDefendFirstNearObjective, choice);
}

// Measures each flank by its distance to the enemy, so the more exposed side is filled first.
bool Control::ChooseByEnemy(HexCoord left, HexCoord right, List<Order> &candidates,
                            FlankChoice &choice)
{
    return ChooseFlank(left, right, candidates, EnemyDistance(left._x, left._y),
                       EnemyDistance(right._x, right._y), OrderModeDefendFirstNearEnemy, choice);
}
