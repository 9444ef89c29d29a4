#pragma once
// The graph that the path solver searches: numbered states, neighbour lists with float step costs
// and a distance estimate. The engine implements it over the hex map from the movement layer up.

#include <cstdint>
#include <limits>
#include <vector>

namespace micropather
{

// A state of the graph; the hex graph numbers its hexes row x columns + column.
using State = std::uint32_t;

// The step cost of a neighbour that cannot be entered; the solver never steps there.
constexpr float Impassable = std::numeric_limits<float>::max();

struct StateCost
{
    State _state;
    float _cost;
};

class Graph
{
public:
    // Destroying the engine through this interface destroys the whole engine object.
    virtual ~Graph() = default;
    // Never more than the true cheapest cost from a to b, so the solver's paths stay optimal.
    virtual float LeastCostEstimate(State a, State b) = 0;
    // Appends {neighbour, step cost} for every neighbour, in the graph's own fixed order.
    virtual void AdjacentCost(State state, std::vector<StateCost> &adjacent) = 0;
    virtual void PrintStateInfo(State state) = 0;
};

} // namespace micropather
