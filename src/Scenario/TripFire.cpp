/*
 * Works out how far and how likely units react to a stack entering a hex, searches the nearby
 * hexes for one that shoots, and picks the target. ReactionSearch drives this: it asks a
 * ReactionBoard for the facts of the map and leaves the pending shot in a ReactionState. The
 * caller hands that state back for the next question, since the divisor in it lowers the chance of
 * each further shot. The fixed shuffle seed is kept between calls, so it must be set before the
 * candidates are drawn.
 */
#include "src/Scenario/TripFire.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"

#include <algorithm>
#include <random>

namespace {

// The shuffle's seeds when a test fixed them.
std::optional<std::mt19937> &FixedShuffle()
{
    static std::optional<std::mt19937> generator;
    return generator;
}

// A fixed generator advances by one number per call, so successive shuffles differ from each other
// yet repeat from run to run.
unsigned ShuffleSeed()
{
    std::optional<std::mt19937> &fixed = FixedShuffle();
    if (fixed) return static_cast<unsigned>((*fixed)());
    std::random_device source;
    return source();
}

} // namespace

void SetReactionShuffleSeed(std::optional<unsigned> seed)
{
    if (seed)
        FixedShuffle().emplace(*seed);
    else
        FixedShuffle().reset();
}

// The square around the hex is clipped to the map first: with x = 5 and width 100 the columns run
// from 0 to 25. The distance test then drops the corners that lie beyond the radius.
std::vector<HexCoord> ReactionCandidates(HexCoord to, int width, int height)
{
    XC_TRACE(TraceFrequent);
    std::vector<HexCoord> candidates;
    const int x0 = std::max(0, to._x - ReactionRadius);
    const int x1 = std::min(width - 1, to._x + ReactionRadius);
    const int y0 = std::max(0, to._y - ReactionRadius);
    const int y1 = std::min(height - 1, to._y + ReactionRadius);
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            if (HexDistance(to._x, to._y, x, y) <= ReactionRadius) candidates.emplace_back(x, y);
    std::mt19937 generator(ShuffleSeed());
    std::shuffle(candidates.begin(), candidates.end(), generator);
    return candidates;
}

// The middle range is half the reach plus one, so 10 gives 6 and 1 gives 1. The fixed 4 and 1 are
// not capped by max_range, so a caller must still test whether the weapon can fire.
int ReactionRange(int max_range, bool guns, bool person, int adf, bool ammo_for_turns)
{
    const int medium = max_range / 2 + 1;
    if (person) {
        if (adf == AdfMin) return guns ? 4 : 1;
        if (adf == AdfMed) return medium;
        return max_range;
    }
    return guns && ammo_for_turns ? max_range : medium;
}

bool MayUnitReact(const Counter &counter)
{
    return counter._item != nullptr && counter._item->Type() == ItemUnit &&
           !counter.Has(CounterRepairingBridge) && !counter.Has(CounterReactionFired);
}

// The result is a weight that may exceed 1: at distance 0 with attackers, strength 800 and
// stacking 1000 give 1.6, which a divisor of 3 lowers to 0.53. At half of max_stacking the
// proportional scaling changes nothing.
double ReactionChance(int distance, bool attackers, bool proportional, int strength,
                      int max_stacking)
{
    double p = 0.0;
    if (attackers)
        p = distance == 0 ? 1.0 : 1.0 / distance;
    else
        p = 1.0 / (distance + 1);
    if (proportional && strength > 0 && max_stacking > 0) p = p * 2.0 * strength / max_stacking;
    return p;
}

bool ReactionSearch(ReactionBoard &board, ReactionState &state, HexCoord to,
                    const std::vector<HexCoord> &candidates)
{
    XC_TRACE(TraceLevel);
    if (board.FirePhasesOnly() || !board.HasNonLeader(to)) return false;
    // Emptied before the sight test, so that an unseen mover leaves no shot pending.
    state._from = HexCoord();
    state._to = to;
    if (!board.MoverSeen(to)) return false;
    const int strength = board.StackingStrength(to);
    const bool attackers = board.HasAttackers(to);
    const bool proportional = board.Proportional();
    const int max_stacking = board.MaxStacking();
    // The passing candidates compete through the game's own dice: every machine of a shared
    // battle must take the same one.
    RandomChooser chooser(&Global_RandomSC);
    for (HexCoord from : candidates) {
        const int distance = HexDistance(from, to);
        double p = ReactionChance(distance, attackers, proportional, strength, max_stacking);
        XC_DETAIL("from %d,%d, to %d,%d, _strength %d, range %d, hasattackers %d, prob %3f",
                  from._x, from._y, to._x, to._y, strength, distance, attackers ? 1 : 0, p);
        // Asked before the random draw, so a hex that may not react uses up no random number.
        if (!board.HexMayReact(from, to)) continue;
        p /= state._factor;
        if (!(static_cast<double>(RandomFraction()) < p)) continue;
        if (chooser.Offer()) {
            state._from = from;
            XC_DETAIL("new _from %d,%d, _factor %d", from._x, from._y, state._factor);
        }
    }
    if (!state._from.IsNone()) {
        // Raised before the firer is chosen, for the next question: a chance of 0.5 becomes 0.17
        // at divisor 3 and 0.1 at 5. If no firer or target is found, the reset below undoes it.
        state._factor += 2;
        if (board.ChooseFirerAndTarget(state._from, to)) return true;
    }
    state._from = HexCoord();
    state._factor = 1;
    board.ClearReactionMarks(to);
    return false;
}

int ChooseReactionTarget(const std::vector<const Counter *> &counters,
                         const std::vector<int> &values, int threshold, RandomChooser &chooser)
{
    const auto eligible = [](const Counter &c) {
        return c._item != nullptr && !c.IsLeader() && c._item->Type() != ItemSupply &&
               !c.IsUncrewed() && !c.Has(CounterSpiked);
    };
    // A later pass runs only when the earlier one found nothing at or above the threshold, so a
    // weak attacking unit does not block a better target elsewhere in the stack.
    for (int pass = 1; pass <= 3; ++pass) {
        int choice = -1;
        int best = threshold;
        for (size_t i = 0; i < counters.size() && i < values.size(); ++i) {
            const Counter &c = *counters[i];
            if (!eligible(c)) continue;
            if (pass == 1 && !c.Has(CounterAttacking)) continue;
            if (pass == 2 && (c.IsRouted() || c.IsDisrupted())) continue;
            // The second condition admits a first value equal to the threshold. With threshold 3
            // and values 3, 5, 5, the first is taken, the second replaces it, and the third is a
            // tie left to the chooser.
            if (values[i] > best || (choice < 0 && values[i] == best)) {
                best = values[i];
                choice = static_cast<int>(i);
                chooser.TakeBetter();
            } else if (values[i] == best && chooser.Offer()) {
                choice = static_cast<int>(i);
            }
        }
        if (choice >= 0) return choice;
    }
    return -1;
}

String FiringUnitText(const String &name, bool short_texts)
{
    if (short_texts) return String();
    return String("Firing unit: ") + name + "\n";
}
