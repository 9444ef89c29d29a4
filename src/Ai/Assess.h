#pragma once
// The computer opponent's summary of one formation: strength, place and make-up of its units,
// from which the planner weighs and refines its orders.

#include "src/Base/Bounding.h"
#include "src/Base/Counter.h"
#include "src/Base/Misc.h"

class Assess
{
public:
    explicit Assess(Item *formation = nullptr);

    // Counts one counter standing at (column, row); arrived marks a newly arrived reinforcement.
    void Add(const Counter &counter, int column, int row, bool arrived);
    // Takes in the own strengths, the centre sums and the make-up of a formation below.
    void Merge(const Assess &sub);
    // Centre of mass of the units counted; (-1,-1) when there are none.
    HexCoord Centre() const;
    int EffectiveTotal() const { return _own_effective + _merged_effective; }
    int NominalTotal() const { return _own_nominal + _merged_nominal; }

    Item *_formation;
    BoundingBox _box;
    int _own_nominal;
    int _merged_nominal;
    int _own_effective;
    int _merged_effective;
    int _sum_x;
    int _sum_y;
    int _count;
    bool _arrived;
    bool _all_arrived;
    bool _all_fixed;
    Counter _commander;
    HexCoord _commander_hex;
    bool _all_cavalry;
    bool _all_artillery;
    bool _all_gunboats;
};
