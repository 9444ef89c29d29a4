#pragma once
// Retreat: where a group of units that must give ground goes, one hex at a time.
//
// The tie-breaks among equally good hexes (and the other tie-breaks of the fire rules) draw from
// choosers with generators of their own, seeded from the clock; a fixed seed can be set instead so
// that tests and benchmarks repeat.

#include "common/addons/lib/Auxiliary.h"
#include "src/Scenario/Move.h"

#include <array>
#include <optional>
#include <vector>

// Optional rule "Partial Retreats": a group without a retreat hex sheds strength points.
constexpr int OptionPartialRetreats = 0x200;

// The seed for the next chooser with a generator of its own: the clock's, or, after
// SetChooserSeed with a value, the next of a fixed sequence that starts from that value.
int ChooserSeed();
// A value fixes the sequence of seeds from now on; none returns to the clock.
void SetChooserSeed(std::optional<int> seed);

// The direction index (0 Up to 5 Up-Left) with the highest score among those that have one,
// ties broken uniformly by the chooser; -1 when none has a score.
int BestScoredDirection(const std::array<std::optional<int>, 6> &scores, RandomChooser &chooser);

// The engine layer of retreat. A group is a list of 1-based positions in its hex's stack with a
// count; positions are kept right when units leave the group.
class Retreat : public Move
{
public:
    // Enemy units this far away or farther do not threaten a group.
    static constexpr int EnemyRange = 7;
    // Friendly hexes within this radius give the point a group falls back toward.
    static constexpr int FriendRadius = 7;
    // Guns count as this many men in a hex's retreat score.
    static constexpr int ScorePerGun = 25;

    Retreat();
    ~Retreat() override;

    // The next hex for the group in (x, y); (-1,-1) when none.
    HexCoord ChooseRetreatHex(int x, int y, const int *units, int count, bool prefer_friends);
    // Moves the group up to `steps` hexes after a lost melee; `hex` follows it. The report names
    // what was lost on the way.
    String RetreatAfterMelee(HexCoord &hex, int *units, int &count, int steps);
    // The group of (x, y), of `side`, may step into its neighbour (nx, ny).
    [[nodiscard]] bool CanRetreatInto(int x, int y, int nx, int ny, const int *units, int count,
                                      int side) const;
    // The neighbour with the best strength score among the directions; ties by chance.
    HexCoord BestRetreatHex(int x, int y, int side, DirectionSet directions) const;
    // The average position of the hexes within `radius` whose formation is related to
    // `formation`; mode 1 by their leaders of army, corps or division, 0 by their first combat
    // unit, -1 by their first counter that is not a wagon.
    HexCoord FriendlyCentre(int x, int y, int radius, const Item *formation, int mode) const;

protected:
    // Distance from (x, y) to the nearest effective unit of the side opposing `side`, 7 for none
    // within 6 hexes.
    int EnemyDistanceOf(int x, int y, int side) const;
    // The counter at a 1-based stack position; null past the end.
    HexStack::Node *NodeAt(int x, int y, int position) const;
    // Drops the i-th entry of a group and renumbers the positions below the counter it named.
    static void DropFromGroup(int *units, int &count, int i);

private:
    HexCoord NextRetreatStep(HexCoord hex, int *units, int &count, String &names, int &shed);
    [[nodiscard]] bool IsLegalStep(int x, int y, DirectionSet d, const int *units, int count,
                                   int side, HexCoord &next) const;
};
