#pragma once
// Retreat: where a group of units that must give ground goes, one hex at a time.
//
// The tie-breaks among equally good hexes (and the other tie-breaks of the fire rules) draw from
// choosers with generators of their own, seeded from the clock; a fixed seed can be set instead so
// that tests and benchmarks repeat.

#include "common/addons/lib/Auxiliary.h"

#include <array>
#include <optional>

// The seed for the next chooser with a generator of its own: the clock's, or, after
// SetChooserSeed with a value, the next of a fixed sequence that starts from that value.
int ChooserSeed();
// A value fixes the sequence of seeds from now on; none returns to the clock.
void SetChooserSeed(std::optional<int> seed);

// The direction index (0 Up to 5 Up-Left) with the highest score among those that have one,
// ties broken uniformly by the chooser; -1 when none has a score.
int BestScoredDirection(const std::array<std::optional<int>, 6> &scores, RandomChooser &chooser);
