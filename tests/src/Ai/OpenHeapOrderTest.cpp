// The open heap compares its totals through integer keys: they must order as the floats do,
// whatever the sign, and must not part totals that are equal as floats (zero and minus zero),
// since equal totals keep the node that was there first.

#include "src/Ai/PathSolver.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using micropather::State;

struct Costs
{
    float _cost_from_start;
    float _estimate;
};

struct SignedTotalsCase
{
    const char *_name;
    std::vector<Costs> _nodes; // states 1, 2, ... in the order they are pushed
    std::vector<State> _popped;
};

void PrintTo(const SignedTotalsCase &c, std::ostream *out)
{
    *out << c._name;
}

constexpr float Largest = std::numeric_limits<float>::max();
constexpr float Tiny = std::numeric_limits<float>::denorm_min();

const std::vector<SignedTotalsCase> SignedTotalsCases = {
    {"NegativeBeforePositive", {{2, 0}, {-1, 0}, {0.5f, 0}, {-3, 0}, {0, 0}}, {4, 2, 5, 3, 1}},
    {"NegativeByMagnitude", {{-0.5f, 0}, {-2.5f, 0}, {-1.5f, 0}}, {2, 3, 1}},
    {"LargestAndLeast", {{Largest, 0}, {1, 0}, {-Largest, 0}}, {3, 2, 1}},
    {"AroundZero", {{Tiny, 0}, {-Tiny, 0}, {0, 0}}, {2, 3, 1}},
    // Equal totals: after the first pop the last node moves to the top and stays there.
    {"NegativeTotalsTie", {{-2, 0}, {-2, 0}, {-2, 0}}, {1, 3, 2}},
    // Minus zero plus minus zero stays minus zero: equal to zero, so the three tie.
    {"MinusZeroTiesWithZero", {{0, 0}, {-0.0f, -0.0f}, {0, 0}}, {1, 3, 2}},
};

using SignedTotalsTest = ::testing::TestWithParam<SignedTotalsCase>;

TEST_P(SignedTotalsTest, PopInTheOrderOfTheFloats)
{
    const SignedTotalsCase &c = GetParam();
    NodePool pool(16, 6);
    OpenHeap heap(pool);
    pool.NewSearch();
    State state = 1;
    for (const Costs &costs : c._nodes)
        heap.Push(pool.GetNode(state++, costs._cost_from_start, costs._estimate, NoNode));
    std::vector<State> popped;
    while (!heap.IsEmpty())
        popped.push_back(pool.Node(heap.Pop())._state);
    EXPECT_EQ(popped, c._popped);
}

INSTANTIATE_TEST_SUITE_P(OpenHeap, SignedTotalsTest, ::testing::ValuesIn(SignedTotalsCases),
                         [](const auto &info) { return std::string(info.param._name); });

} // namespace
