#include "src/Scenario/Retreat.h"

namespace {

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
