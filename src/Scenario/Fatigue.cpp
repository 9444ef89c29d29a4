/*
 * Adds fatigue to counters and turns it into status flags. Firing and losses both pass through
 * AddFatigue, which applies the cap and, for gunboats, goes on to ApplyGunboatDamage. They then
 * take the night penalty before marking the counter active; the order matters, because
 * NightMoveFatigue does nothing for a counter already active.
 */
#include "src/Scenario/Fatigue.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Side.h"

#include <algorithm>

namespace {

constexpr double GunboatScale = 1000.0;
constexpr double DisabledShare = 0.75;
constexpr double DamagedShare = 0.5;

bool IsKind(const Counter &counter, int kind)
{
    return counter._item != nullptr && counter._item->Type() == kind;
}

const char *SideNameOf(const Counter &counter)
{
    return SideName(counter._item == nullptr ? -1 : counter._item->_side);
}

} // namespace

Fatigue::Fatigue()
{
    XC_TRACE(TraceMain);
}

Fatigue::~Fatigue() = default;

void Fatigue::AddFatigue(Counter &counter, int amount, bool at_maximum_check)
{
    XC_TRACE(TraceLevel);
    if (!counter.IsUncrewed()) {
        // Reaching the maximum does not itself ask for a check. With a maximum of 900, 850 plus
        // 100 stops at 900, and only the next addition can set the flag.
        if (counter._fatigue < _pdata._max_fatigue)
            counter._fatigue = std::min(_pdata._max_fatigue, counter._fatigue + amount);
        else if (at_maximum_check)
            counter.SetFlags(CounterMoraleCheckPending);
    }
    if (IsKind(counter, ItemGunboat)) ApplyGunboatDamage(counter);
}

void Fatigue::ApplyGunboatDamage(Counter &counter) const
{
    // Needs a counter with an item, which the caller's gunboat test ensures. A factor of 1.0 gives
    // 1000: disrupted from 500, routed from 750.
    const double full = GunboatFactor(counter._item, counter._item->Count()) * GunboatScale;
    // A gunboat past its full damage is left as it stands.
    if (counter._fatigue >= static_cast<int>(full)) return;
    if (counter._fatigue >= static_cast<int>(full * DisabledShare))
        counter.SetFlags(CounterRouted);
    else if (counter._fatigue >= static_cast<int>(full * DamagedShare))
        counter.SetFlags(CounterDisrupted);
}

int Fatigue::FatigueLevel(const Counter &counter) const
{
    if (counter._fatigue < TiredFatigue) return 0;
    return counter._fatigue < ExhaustedFatigue ? 1 : 2;
}

int Fatigue::FatigueAmount(int base) const
{
    const double m = _pdata._fatigue_multiplier;
    const double r = static_cast<double>(RandomFraction());
    // The extra 1.0 lets truncation reach the top value: base 10 and multiplier 4 give 20 plus 0
    // to 20 for fractions below 1.
    const int gain = 2 * base + static_cast<int>(r * ((m - 2.0) * base + 1.0));
    // A multiplier well under 1 makes the random part negative enough to need this floor.
    return std::max(gain, base);
}

void Fatigue::FiredFatigue(Counter &counter, int amount)
{
    XC_TRACE(TraceLevel);
    if (!IsKind(counter, ItemUnit) && !IsKind(counter, ItemGunboat)) return;
    AddFatigue(counter, amount, true);
    XC_DETAIL("for %s unit %s, applying fired(on) fatigue %d", SideNameOf(counter),
              counter.Name().Text(), amount);
    counter.SetFlags(CounterFiredOn);
    NightMoveFatigue(counter);
    counter.SetFlags(CounterActive);
}

void Fatigue::LossFatigue(Counter &counter, int amount)
{
    XC_TRACE(TraceLevel);
    if (!IsKind(counter, ItemUnit) && !IsKind(counter, ItemGunboat)) return;
    AddFatigue(counter, amount, true);
    XC_DETAIL("for %s unit %s, applying loss fatigue %d", SideNameOf(counter),
              counter.Name().Text(), amount);
    // A loss asks for a morale check at once, not only at maximum fatigue.
    counter.SetFlags(CounterFiredOn | CounterMoraleCheckPending);
    NightMoveFatigue(counter);
    counter.SetFlags(CounterActive);
}

void Fatigue::NightMoveFatigue(Counter &counter)
{
    XC_TRACE(TraceLevel);
    if (!IsKind(counter, ItemUnit)) return;
    const bool night = IsNight();
    const bool active = counter.Has(CounterActive);
    XC_DETAIL("turn %d, night %d, %s unit %s, active %d", Turn(), night ? 1 : 0,
              SideNameOf(counter), counter.Name().Text(), active ? 1 : 0);
    // The caller marks the unit active afterwards, so the penalty is taken once a turn.
    if (active || !night || !HasOption(OptionNightMovementFatigue)) return;
    // Passing false keeps night movement from causing a morale check at the maximum.
    AddFatigue(counter, _pdata._night_movement_penalty, false);
    XC_DETAIL("turn %d, night %d, for %s unit %s, applying night move fatigue %d", Turn(),
              night ? 1 : 0, SideNameOf(counter), counter.Name().Text(),
              _pdata._night_movement_penalty);
}
