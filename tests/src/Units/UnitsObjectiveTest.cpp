/*
 * Checks how an objective's text becomes values by turn, and how units entering or leaving its hex
 * change its owner or score. A table of specifications goes through ParseObjectiveValues, and a
 * refused one must raise exactly one message box, which the fixture gathers in _boxes. Later tests
 * look for the matching lines in the error log, then load a battle and move or exit counters. An
 * Objective is allocated for the number of turns before any text is parsed into it.
 */
#include "src/Units/Units.h"
#include "tests/src/Units/UnitsHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

struct GrammarCase
{
    const char *_name;
    const char *_spec;
    int _last_turn;
    const char *_box; // nullptr when the specification is valid
    int _turn;        // a turn to look up when valid
    int _value0;      // the values at that turn
    int _value1;
    int _single;
};

constexpr const char *BadValues = "Invalid objective value(s)";
constexpr const char *BadTurns = "Invalid turn value(s)";

// Ranges include both ends: in "1-3[10/5] 4-10[20/5]" turn 3 still gives 10 and turn 5 gives 20. A
// lone value counts for both sides, so 7-12(100) gives 100 and 100. With ten turns, ranges that
// stop at 8 are refused for their values, while a gap, an end at 11 or a start at 2 is refused for
// its turns. Refused rows end in zeros that the test does not read.
constexpr GrammarCase GrammarCases[] = {
    {"TwoValueRanges", "1-3[10/5] 4-10[20/5]", 10, nullptr, 5, 20, 5, Objective::TwoValues},
    {"TwoValueRangesFirstTurn", "1-3[10/5] 4-10[20/5]", 10, nullptr, 3, 10, 5,
     Objective::TwoValues},
    {"RoundAndSquareBrackets", "1-4(3/2) 5-10[1/0]", 10, nullptr, 6, 1, 0, Objective::TwoValues},
    {"OneValueRanges", "1-6[50] 7-12(100)", 12, nullptr, 7, 100, 100, Objective::OneValue},
    {"Pair", "10/20", 10, nullptr, 4, 10, 20, Objective::TwoValues},
    {"PairWithZero", "0/20", 10, nullptr, 4, 0, 20, Objective::TwoValues},
    {"Single", "15", 10, nullptr, 9, 15, 15, Objective::OneValue},
    {"ExitHex", "-1", 10, nullptr, 1, -1, -1, Objective::OneValue},
    {"GapInRanges", "1-5[10] 7-10[10]", 10, BadTurns, 0, 0, 0, 0},
    {"RangesStopEarly", "1-8(5)", 10, BadValues, 0, 0, 0, 0},
    {"RangePastLastTurn", "1-11[5]", 10, BadTurns, 0, 0, 0, 0},
    {"RangeNotFromTurnOne", "2-10[5]", 10, BadTurns, 0, 0, 0, 0},
    {"BackwardRange", "1-4[5] 5-3[5]", 10, BadTurns, 0, 0, 0, 0},
    {"BothZero", "0/0", 10, BadValues, 0, 0, 0, 0},
    {"NegativePair", "-3/4", 10, BadValues, 0, 0, 0, 0},
    {"NegativeRangeValue", "1-10[-5]", 10, BadValues, 0, 0, 0, 0},
    {"MixedKinds", "1-10[5] 20/30", 10, BadValues, 0, 0, 0, 0},
    {"Letters", "abc", 10, BadValues, 0, 0, 0, 0},
    {"UnclosedRange", "1-10[5", 10, BadValues, 0, 0, 0, 0},
    {"Empty", "", 10, BadValues, 0, 0, 0, 0},
};

// UnitsHome already brings the gtest fixture base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class ObjectiveGrammar : public UnitsHome, public ::testing::WithParamInterface<GrammarCase>
{};

TEST_P(ObjectiveGrammar, ParsesOrRefuses)
{
    const GrammarCase &c = GetParam();
    Objective objective;
    objective.Allocate(c._last_turn);
    // With side 0 as owner, Value without a side must agree with Value for side 0.
    objective._owner = 0;
    const bool parsed = objective.ParseObjectiveValues(c._spec, c._last_turn);
    if (c._box != nullptr) {
        EXPECT_FALSE(parsed);
        ASSERT_EQ(_boxes.size(), 1u);
        EXPECT_EQ(_boxes[0], c._box);
        return;
    }
    ASSERT_TRUE(parsed) << Boxes();
    EXPECT_TRUE(_boxes.empty());
    EXPECT_EQ(objective.Value(c._turn), c._value0);
    EXPECT_EQ(objective.Value(c._turn, 0), c._value0);
    EXPECT_EQ(objective.Value(c._turn, 1), c._value1);
    EXPECT_EQ(objective._single, c._single);
}

// The row's name becomes the test's suffix, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Objective, ObjectiveGrammar, ::testing::ValuesIn(GrammarCases),
                         [](const auto &info) { return std::string(info.param._name); });

// Reads the whole log, relative to the working directory. A missing file gives an empty string, so
// the searches below fail instead of crashing.
std::string ErrorLog()
{
    std::ifstream in("Logs/error.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using ObjectiveLog = UnitsHome;

TEST_F(ObjectiveLog, LettersAreLoggedWithTheFieldsAssigned)
{
    Objective objective;
    objective.Allocate(10);
    EXPECT_FALSE(objective.ParseObjectiveValues("abc", 10));
    EXPECT_NE(ErrorLog().find("expected 3 assignments, but 0 fields were assigned: abc"),
              std::string::npos)
        << ErrorLog();
    // The 5 is read before the x stops the scan, hence one field and not none. The log is searched
    // whole, so the text after the colon tells this entry from the one before.
    EXPECT_FALSE(objective.ParseObjectiveValues("5x", 10));
    EXPECT_NE(ErrorLog().find("expected 3 assignments, but 1 fields were assigned: 5x"),
              std::string::npos)
        << ErrorLog();
}

// Value must cope with an objective that was never allocated, for either side.
TEST(Objective, CellThatIsNoObjectiveIsWorthNothing)
{
    Objective objective;
    EXPECT_FALSE(objective.IsObjective());
    EXPECT_EQ(objective.Value(1), 0);
    EXPECT_EQ(objective.Value(1, 1), 0);
}

// ---------------------------------------------------------------- owners and exits

using ObjectiveOwner = UnitsHome;

TEST_F(ObjectiveOwner, RoutedUnitDoesNotTakeAnObjectiveButAnUncrewedGunDoes)
{
    Units units;
    LoadTestBattle(units);
    Objective &objective = units._objectives[6][6];
    objective.Allocate(10);
    ASSERT_TRUE(objective.ParseObjectiveValues("20", 10));
    objective._owner = 1;
    units.AddUnit(MakeCounter(units, "1.2", DirectionUp, CounterRouted), 6, 7);
    int first[] = {1};
    ASSERT_TRUE(units.MoveTo(6, 7, 6, 6, first, 1));
    EXPECT_EQ(objective._owner, 1);
    // The routed counter has left 6,7 by now, so the gun is again at position 1 there.
    units.AddUnit(MakeCounter(units, "1.3", DirectionUp, CounterUncrewed), 6, 7);
    int gun[] = {1};
    ASSERT_TRUE(units.MoveTo(6, 7, 6, 6, gun, 1));
    EXPECT_EQ(objective._owner, 0);
}

TEST_F(ObjectiveOwner, ExitHexCountsThePointsOfTheUnitsLeaving)
{
    Units units;
    LoadTestBattle(units);
    Objective &exit = units._objectives[19][7];
    exit.Allocate(10);
    ASSERT_TRUE(exit.ParseObjectiveValues("-1", 10));
    exit._owner = 0;
    units.AddUnit(MakeCounter(units, "1.4", DirectionUp), 19, 7);
    units.AddUnit(MakeCounter(units, "1.1", DirectionUp), 19, 7);
    int both[] = {1, 2};
    // The score starts at the parsed -1 and goes down: 400 / 25 = 16 steps of 10 points make 160,
    // and -1 - 160 = -161.
    units.ExitUnits(19, 7, both, 2);
    // 400 infantry at 10 points per 25 men; the leader is worth nothing.
    EXPECT_EQ(exit._value[0], -161);
    EXPECT_EQ(exit._value[1], -161);
    EXPECT_EQ(exit._owner, 0);
    EXPECT_TRUE(units._units[19][7].IsEmpty());
    EXPECT_EQ(units._exited.Count(), 2);
}

TEST_F(ObjectiveOwner, ExitThroughAHexTheEnemyOwnsScoresNothingThere)
{
    Units units;
    LoadTestBattle(units);
    Objective &exit = units._objectives[19][7];
    exit.Allocate(10);
    ASSERT_TRUE(exit.ParseObjectiveValues("-1", 10));
    // Side 1 owns the hex while a side 0 counter leaves. The counter still goes to the exited
    // list, but the value stays at -1.
    exit._owner = 1;
    units.AddUnit(MakeCounter(units, "1.4", DirectionUp), 19, 7);
    int first[] = {1};
    units.ExitUnits(19, 7, first, 1);
    EXPECT_EQ(exit._value[0], -1);
    EXPECT_EQ(units._exited.Count(), 1);
}

} // namespace
