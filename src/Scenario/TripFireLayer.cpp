// The reaction-fire layer: the search of the board for a unit that fires at a mover, and the
// shot itself.

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Base/Side.h"
#include "src/Scenario/TripFire.h"

#include <algorithm>

namespace {

// A counter without an item counts as having no guns.
bool HasGuns(const Counter &counter)
{
    return counter._item != nullptr && counter._item->HasGuns();
}

} // namespace

// Positions in a stack count from 1, so 0 names no counter until a shot is chosen.
TripFire::TripFire()
    : _firer_position(0)
    , _target_position(0)
    , _factor(1)
{}

TripFire::~TripFire() = default;

// The counter must have an item; MayReact makes sure of that through MayUnitReact before calling
// here. A side other than 0 or 1 has no entry in the settings arrays and gets the widest one.
int TripFire::ReactionRangeOf(const Counter &counter) const
{
    const int side = counter._item->_side;
    const bool guns = HasGuns(counter);
    const bool person = SideAIMode(side) == 0;
    const int adf = (side == 0 || side == 1) ? (guns ? _adf_artillery[static_cast<size_t>(side)]
                                                     : _adf_infantry[static_cast<size_t>(side)])
                                             : AdfMax;
    return ReactionRange(WeaponMaxRange(counter._item->WeaponCode()), guns, person, adf,
                         AmmoForRemainingTurns(side));
}

// Outside a trip-wire test the question is asked afresh, because the kept answers may be out of
// date by then. Sides other than 0 and 1 also bypass the cache, which has just two entries.
bool TripFire::AmmoForRemainingTurns(int side) const
{
    if (!_in_trip_wire || (side != 0 && side != 1)) return HasAmmoForRemainingTurns(side);
    int &known = _ammo_for_turns[static_cast<size_t>(side)];
    if (known < 0) known = HasAmmoForRemainingTurns(side) ? 1 : 0;
    return known == 1;
}

// MayReact and ChooseFirerAndTarget both compare this figure with the firer's AIFireThreshold, so
// the two must go on using the same estimate.
int TripFire::ExpectedCasualties(const Counter &firer, const Counter &target, HexCoord from,
                                 HexCoord to) const
{
    return _pdata.FireCasualties(FireValueAgainst(firer, target, from, HexDistance(from, to), to),
                                 true);
}

// MayUnitReact comes first because the range test reads the counter's item. The unit passes as
// soon as one counter in the target hex promises casualties at or above its threshold.
bool TripFire::MayReact(const Counter &counter, HexCoord from, HexCoord to)
{
    if (!MayUnitReact(counter)) return false;
    if (HexDistance(from, to) > ReactionRangeOf(counter)) return false;
    if (!CanFireAt(counter, from, to, false, false)) return false;
    const int threshold = AIFireThreshold(counter);
    for (const auto *node = _units[to._x][to._y].Head(); node != nullptr; node = node->_next)
        if (ExpectedCasualties(counter, node->_value, from, to) >= threshold) return true;
    return false;
}

bool TripFire::HexMayReact(HexCoord from, HexCoord to)
{
    // An unheld target hex has no enemy, so it is refused before the sides are compared.
    const int holder = HexSide(to._x, to._y);
    if (holder == -1 || HexSide(from._x, from._y) != OtherSide(holder)) return false;
    for (const auto *node = _units[from._x][from._y].Head(); node != nullptr; node = node->_next)
        if (MayReact(node->_value, from, to)) return true;
    return false;
}

void TripFire::ClearReactionMarks(HexCoord to)
{
    const int x0 = std::max(0, to._x - ReactionRadius);
    const int x1 = std::min(Width() - 1, to._x + ReactionRadius);
    const int y0 = std::max(0, to._y - ReactionRadius);
    const int y1 = std::min(Height() - 1, to._y + ReactionRadius);
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            if (HexDistance(to._x, to._y, x, y) <= ReactionRadius) {
                bool marked = false;
                for (const auto *n = _units[x][y].Head(); n != nullptr && !marked; n = n->_next)
                    marked = n->_value.Has(CounterReactionFired);
                // Hexes without a mark are skipped, so the list of cleared hexes names just those
                // that really changed.
                if (!marked) continue;
                ClearHexUnitFlag(x, y, CounterReactionFired);
                _cleared.emplace_back(x, y);
            }
}

// Draws one firer among the units of the hex that may react, then its target, and records both for
// ResolveTripFire. It repeats the MayReact tests because the search kept the hex but not the unit
// that passed.
bool TripFire::ChooseFirerAndTarget(HexCoord from, HexCoord to)
{
    XC_TRACE(TraceLevel);
    RandomChooser firers(&Global_RandomSC);
    const Counter *firer = nullptr;
    // Counts all counters of the stack, including those that may not react, because
    // ResolveTripFire finds the firer again by this number through NodeAt.
    int position = 1;
    for (const auto *node = _units[from._x][from._y].Head(); node != nullptr;
         node = node->_next, ++position)
        if (MayReact(node->_value, from, to) && firers.Offer()) {
            firer = &node->_value;
            _firer_position = position;
        }
    if (firer == nullptr) {
        _from = HexCoord();
        return false;
    }
    std::vector<const Counter *> counters;
    std::vector<int> values;
    for (const auto *node = _units[to._x][to._y].Head(); node != nullptr; node = node->_next) {
        if (node->_value.IsLeader()) continue;
        counters.push_back(&node->_value);
        values.push_back(ExpectedCasualties(*firer, node->_value, from, to));
    }
    RandomChooser targets(&Global_RandomSC);
    const int choice = ChooseReactionTarget(counters, values, AIFireThreshold(*firer), targets);
    // This can happen although MayReact passed: that test weighs all counters in the hex, while
    // the choice leaves out leaders, wagons, and uncrewed or spiked guns. ReactionSearch then ends
    // the sequence.
    if (choice < 0) return false;
    // A number from 1 among the non-leaders, unlike the firer's position: with a leader first and
    // two units after it, choice 1 gives 2 for the third counter.
    _target_position = choice + 1;
    // With a clear line each side sees the other's hex: the mover's side spots the firing hex, and
    // the shooter's side the mover's.
    if (HasLineOfSight(from._x, from._y, to._x, to._y)) {
        const int holder = HexSide(to._x, to._y);
        if (holder == 0 || holder == 1)
            _spotted[static_cast<size_t>(holder)][from._x][from._y] = Spotted::Seen;
        const int shooter = firer->_item->_side;
        if (shooter == 0 || shooter == 1)
            _spotted[static_cast<size_t>(shooter)][to._x][to._y] = Spotted::Seen;
    }
    _fire_from_direction = firer->_position;
    _fire_from = from;
    _fire_to_direction = counters[static_cast<size_t>(choice)]->_position;
    _fire_to = to;
    return true;
}

// Copies the sequence into a ReactionState, runs the search and copies the result back, so the
// divisor carries over to the next call. A hex off the map empties the list of cleared marks but
// leaves the pending shot and the divisor alone.
bool TripFire::TripWire(int x, int y)
{
    XC_TRACE(TraceLevel);
    _cleared.clear();
    if (!IsOnMap(x, y)) return false;

    // The search asks the board through this layer's own rules.
    class Board : public ReactionBoard
    {
    public:
        // A class local to a member function has that function's access, so it can reach the
        // protected members of the layer. It holds a reference and must not outlive the call.
        explicit Board(TripFire &layer)
            : _layer(layer)
        {}
        bool FirePhasesOnly() const override { return _layer.HasOption(OptionManualDefensiveFire); }
        bool HasNonLeader(HexCoord hex) const override
        {
            for (const auto *node = _layer._units[hex._x][hex._y].Head(); node != nullptr;
                 node = node->_next)
                if (!node->_value.IsLeader()) return true;
            return false;
        }
        bool MoverSeen(HexCoord hex) const override
        {
            return _layer.IsVisibleToEnemy(hex._x, hex._y, -1);
        }
        int StackingStrength(HexCoord hex) const override
        {
            return _layer.StackStrength(hex._x, hex._y, false);
        }
        bool HasAttackers(HexCoord hex) const override
        {
            return _layer.HasCommittedAttacker(hex._x, hex._y);
        }
        bool Proportional() const override
        {
            return _layer.HasOption(OptionProportionalOpportunityFire);
        }
        int MaxStacking() const override { return _layer._pdata._max_stacking; }
        bool HexMayReact(HexCoord from, HexCoord to) const override
        {
            return _layer.HexMayReact(from, to);
        }
        bool ChooseFirerAndTarget(HexCoord from, HexCoord to) override
        {
            return _layer.ChooseFirerAndTarget(from, to);
        }
        void ClearReactionMarks(HexCoord to) override { _layer.ClearReactionMarks(to); }

    private:
        TripFire &_layer;
    };

    Board board(*this);
    ReactionState state;
    state._from = _from;
    state._to = _to;
    state._factor = _factor;
    const HexCoord to(x, y);
    // Both answers are forgotten before the cache is switched on, since a shot resolved after the
    // last test may have cost ammunition.
    _ammo_for_turns = {-1, -1};
    _in_trip_wire = true;
    const bool fires = ReactionSearch(board, state, to, ReactionCandidates(to, Width(), Height()));
    _in_trip_wire = false;
    // When the rule or an empty hex ends the search at once, the state still holds the old firing
    // hex. Emptying it here keeps an earlier shot from staying pending.
    _from = fires ? state._from : HexCoord();
    _to = state._to;
    _factor = state._factor;
    return fires;
}

String TripFire::ResolveTripFire(String &ammo_report)
{
    XC_TRACE(TraceLevel);
    if (_from._x == -1 || _from._y == -1 || _to._x == -1 || _to._y == -1) return String();
    HexStack::Node *node = NodeAt(_from._x, _from._y, _firer_position);
    // No counter stands at the recorded position any more, so the shot is dropped without a
    // report.
    if (node == nullptr) {
        _from = HexCoord();
        return String();
    }
    Counter &firer = node->_value;
    // This mark makes MayUnitReact turn the unit down in later questions, until ClearReactionMarks
    // removes it at the end of the sequence.
    firer.SetFlags(CounterReactionFired);
    String text = FiringUnitText(firer.Name(), _test_mode);
    int units[1] = {_firer_position};
    text += Fire(_from, _to, units, 1, _target_position, ammo_report);
    // The fire may leave counters of the target hex with a morale check pending. Each such flag is
    // cleared as its check is made, so the same check is not made twice.
    for (auto *n = _units[_to._x][_to._y].Head(); n != nullptr; n = n->_next) {
        Counter &c = n->_value;
        if (!c.Has(CounterMoraleCheckPending)) continue;
        c.ClearFlags(CounterMoraleCheckPending);
        (void)DisruptionCheck(c, _to._x, _to._y);
    }
    // Losses of a mover stay counted: taking its move back would restore strength that the
    // record of losses no longer gives back.
    if (IsUndoHex(_to._x, _to._y)) ClearUndo();
    // The shot is used up: HasTripFire turns false and a second call returns an empty text. The
    // divisor stays raised, so the next TripWire goes on with the lower chance.
    _from = HexCoord();
    return text;
}
