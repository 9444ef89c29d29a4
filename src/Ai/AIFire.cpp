#include "src/Ai/AIFire.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Misc.h"
#include "src/Base/Phase.h"
#include "src/Base/Side.h"

#include <algorithm>
#include <climits>

namespace {

// Terrain whose combat modifier is below this covers its units.
constexpr int CoverModifier = -19;
// Guns reach this far under the shortest setting.
constexpr int AdfMinArtilleryRange = 4;

} // namespace

AIFire::AIFire()
    : _firer_index(0)
    , _target_unit_index(0)
    , _target_direction(DirectionUp)
    , _firer_direction(DirectionUp)
{}

AIFire::~AIFire() = default;

int AIFire::EffectiveRange(const Counter &counter, bool full) const
{
    const int m = counter._item == nullptr ? 0 : WeaponMaxRange(counter._item->WeaponCode());
    if (full || m / 2 < 3) return m;
    return m / 2 + 1;
}

int AIFire::MinEffectiveRange(HexCoord hex, const int *positions, int count) const
{
    int best = INT_MAX;
    for (int i = 0; i < count; ++i) {
        const HexStack::Node *n = _units[hex._x][hex._y].Get(positions[i] - 1);
        if (n != nullptr) best = std::min(best, EffectiveRange(n->_value, false));
    }
    return best;
}

int AIFire::FireRange(const Counter &counter, bool half) const
{
    const int m = counter._item == nullptr ? 0 : WeaponMaxRange(counter._item->WeaponCode());
    const int side = counter._item == nullptr ? -1 : counter._item->_side;
    if (CurrentPhase() == DefensiveFirePhase && (side == 0 || side == 1) &&
        SideAIMode(side) == ModeManual) {
        const bool guns = counter._item->HasGuns();
        const int setting = guns ? _adf_artillery[static_cast<size_t>(side)]
                                 : _adf_infantry[static_cast<size_t>(side)];
        if (setting == AdfMin) return guns ? AdfMinArtilleryRange : 1;
        if (setting == AdfMed) return m / 2 + 1;
        return m;
    }
    return half ? m / 2 + 1 : m;
}

int AIFire::TargetPriority(const Counter &target, int range, bool covered) const
{
    if (target.Has(CounterAttacking)) return 2;
    if ((range == 1 && target._item->HasGuns()) || IsMountedCavalry(target)) return covered ? 5 : 3;
    if (IsInfantryInColumn(target)) return covered ? 7 : 4;
    if (IsInLine(target)) return covered ? 8 : 5;
    if (target._item->HasGuns()) return covered ? 9 : 6;
    return PriorityNone;
}

bool AIFire::BestTarget(HexCoord &target, const Counter &firer, int range) const
{
    target = HexCoord();
    const HexCoord from = _current_hex;
    if (!IsOnMap(from._x, from._y)) return false;
    const int enemy = OtherSide(CurrentSide());
    int best = PriorityNone;
    const int x_min = std::max(0, from._x - range);
    const int x_max = std::min(Width() - 1, from._x + range);
    const int y_min = std::max(0, from._y - range);
    const int y_max = std::min(Height() - 1, from._y + range);
    for (int x = x_min; x <= x_max; ++x) {
        for (int y = y_min; y <= y_max; ++y) {
            if (HexDistance(from._x, from._y, x, y) != range) continue;
            if (!IsFacing(from._x, from._y, firer._facing, x, y) || HexSide(x, y) != enemy)
                continue;
            const bool covered = _pdata._terrain_combat[static_cast<size_t>(Terrain(x, y))] <
                                 CoverModifier;
            for (const HexStack::Node *n = _units[x][y].Head(); n != nullptr; n = n->_next) {
                const Counter &c = n->_value;
                if (c._item == nullptr || c._item->Type() == ItemLeader ||
                    c._item->Type() == ItemSupply)
                    continue;
                const int priority = TargetPriority(c, range, covered);
                if (priority == PriorityNone) continue;
                if (_ai_loglevel > 3)
                    logit_raw(3, "AIFire::BestTarget", "Prio %d (%d): %d/%d -> %d/%d\n", priority,
                              range, from._x, from._y, x, y);
                // A melee attacker displaces only a choice of priority 3 or worse.
                const bool better = priority == 2 ? best >= 3 : priority < best;
                if (better) {
                    best = priority;
                    target = HexCoord(x, y);
                }
            }
        }
    }
    if (!target.IsNone() && _ai_loglevel > 3)
        logit_raw(3, "AIFire::BestTarget", "=> Prio %d: %d/%d -> %d/%d\n", best, from._x, from._y,
                  target._x, target._y);
    return !target.IsNone();
}
