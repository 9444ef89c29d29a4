/*
 * Sums up a formation from its counters: strength, average position, commander, and whether all
 * units share an arm or state. Add takes in one counter at a time, Merge folds in the summary of a
 * subordinate formation, and Centre then averages the positions gathered by both.
 */
#include "src/Ai/Assess.h"

namespace {

// A gun stands for this many men in strength comparisons.
constexpr int MenPerGun = 25;
// Fatigue from which a unit's effective strength halves, and from which it counts for nothing.
constexpr int TiredFatigue = 300;
constexpr int SpentFatigue = 600;
// Units that cannot fight at all.
constexpr unsigned NoFightFlags = CounterRouted | CounterUncrewed | CounterSpiked;

// The halvings add up: 400 men, disrupted and with a fatigue of 300, count as 100.
int EffectiveStrength(const Counter &counter, int nominal)
{
    if (counter.Has(NoFightFlags)) return 0;
    int effective = counter.IsDisrupted() ? nominal / 2 : nominal;
    if (counter._fatigue >= SpentFatigue) return 0;
    if (counter._fatigue >= TiredFatigue) effective /= 2;
    return effective;
}

} // namespace

// The _all_ flags start true and can only be cleared, so they also hold for a formation with no
// counters.
Assess::Assess(Item *formation)
    : _formation(formation)
    , _own_nominal(0)
    , _merged_nominal(0)
    , _own_effective(0)
    , _merged_effective(0)
    , _sum_x(0)
    , _sum_y(0)
    , _count(0)
    , _arrived(false)
    , _all_arrived(true)
    , _all_fixed(true)
    , _all_cavalry(true)
    , _all_artillery(true)
    , _all_gunboats(true)
{}

// Supply is ignored entirely. Leaders widen the box but add nothing to strength or centre.
void Assess::Add(const Counter &counter, int column, int row, bool arrived)
{
    const Item *item = counter._item;
    if (item == nullptr) return;
    const int kind = item->Type();
    if (kind == ItemSupply) return;
    _box.Extend(column, row);
    const bool leader = kind == ItemLeader;
    if (!leader) {
        // Six guns count as 150 men.
        const int nominal = item->HasGuns() ? counter._strength * MenPerGun : counter._strength;
        _own_nominal += nominal;
        _own_effective += EffectiveStrength(counter, nominal);
        _sum_x += column;
        _sum_y += row;
        ++_count;
        if (!counter.Has(CounterFixed)) _all_fixed = false;
    }
    // The commander is kept out of the arm flags, so his own arm does not spoil them; other
    // leaders do count.
    if (counter.IsCommandingLeader()) {
        _commander = counter;
        _commander_hex = HexCoord(column, row);
    } else {
        if (!item->HasGuns()) _all_artillery = false;
        if (item->Arm() != ArmCavalry && item->Arm() != ArmHorseArtillery) _all_cavalry = false;
        if (kind != ItemGunboat) _all_gunboats = false;
    }
    // A leader who has arrived sets _arrived, but one still missing does not clear _all_arrived.
    if (arrived)
        _arrived = true;
    else if (!leader)
        _all_arrived = false;
}

// Adds the sub's own strengths, not those merged into it. The box, commander and _arrived stay as
// they were.
void Assess::Merge(const Assess &sub)
{
    _merged_nominal += sub._own_nominal;
    _merged_effective += sub._own_effective;
    _sum_x += sub._sum_x;
    _sum_y += sub._sum_y;
    _count += sub._count;
    _all_cavalry = _all_cavalry && sub._all_cavalry;
    _all_artillery = _all_artillery && sub._all_artillery;
    _all_gunboats = _all_gunboats && sub._all_gunboats;
    _all_fixed = _all_fixed && sub._all_fixed;
    _all_arrived = _all_arrived && sub._all_arrived;
}

HexCoord Assess::Centre() const
{
    // Guards the division below, which drops fractions: columns 3, 4 and 6 give 13 / 3 = 4.
    if (_count == 0) return HexCoord();
    return HexCoord(_sum_x / _count, _sum_y / _count);
}
