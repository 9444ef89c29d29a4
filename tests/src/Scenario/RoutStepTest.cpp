/*
 * The morale steps of a phase run here on a placed battle: rout with its spread, disruption,
 * rally, rest and the flight of routed units. Step calls one engine step through a member pointer
 * and returns its report, after which the tests compare the text and look at the flags left on the
 * counters. A check starts from a counter placed with CounterMoraleCheckPending.
 */
#include "src/Scenario/Rout.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <string>

// Morale at the phase start on a small battle. Ratings are set on the items: 0 always fails a
// check, 6 never does.
class MoraleWorld : public EngineWorld<Rout>
{
protected:
    void SetUp() override
    {
        EngineWorld<Rout>::SetUp();
        _engine.AllocateSpotting();
        _engine._options = 0;
        _engine._pdata._max_stacking = 3000;
        _engine._pdata._max_counters = 12;
        _engine.GetDate()._hour = 12;
        SetRandomSeed(11);
        SetChooserSeed(11);
    }

    void TearDown() override { SetChooserSeed(std::nullopt); }

    // The static_cast is unchecked, so path must name a unit and not a leader or a formation.
    void Rate(const char *path, int quality)
    {
        static_cast<UnitItem *>(Find(path))->_quality = quality;
    }

    // The list is emptied first so that it holds the changes of one step and not those of earlier
    // ones.
    std::string Step(String (Rout::*step)(List<HexCoord> &))
    {
        _changed.Clear();
        return (_engine.*step)(_changed).Text();
    }

    Counter &UnitOf(const char *path)
    {
        HexCoord hex;
        const int position = _engine.FindCounter(Find(path), hex, false);
        EXPECT_GE(position, 1);
        return At(hex._x, hex._y, position);
    }

    List<HexCoord> _changed;
};

TEST_F(MoraleWorld, RoutSpreadsToNeighboursOfTheSide)
{
    // Column 3: Indiana at row 2 shaken, Wisconsin below it and Michigan below that.
    Rate("1.2.2.3", 0);
    Rate("1.2.3.2", 0);
    Rate("1.3.2.2", 0);
    Place("1.2.2.3", 3, 2, DirectionUp, CounterMoraleCheckPending);
    Place("1.2.3.2", 3, 3);
    Place("1.3.2.2", 3, 4);
    Place("1.2.2.4", 5, 5); // far away: not reached
    // Indiana alone carries the pending flag. Its failure brings the check to Wisconsin, whose
    // failure brings it to Michigan, which makes 3 checked; Battery B touches no failing hex and
    // is not counted.
    EXPECT_EQ(Step(&Rout::RoutStep), "***** 3 units routed out of 3 units checked *****\n"
                                     "19th Indiana at (3, 2)\n"
                                     "6th Wisconsin at (3, 3)\n"
                                     "2nd Michigan at (3, 4)\n");
    for (int y = 2; y <= 4; ++y) {
        EXPECT_TRUE(At(3, y, 0).IsRouted()) << y;
        // Both flags are working marks of the step. A leftover CounterMoraleChecked would keep the
        // unit out of its next check, since RoutRoll passes over marked units.
        EXPECT_FALSE(At(3, y, 0).Has(CounterMoraleChecked | CounterMustRout)) << y;
    }
    EXPECT_FALSE(At(5, 5, 0).IsRouted());
    EXPECT_EQ(Step(&Rout::RoutStep), "");
}

TEST_F(MoraleWorld, SteadyNeighboursStopTheSpreadButAreStillDisordered)
{
    Rate("1.2.2.3", 0);
    Rate("1.2.3.2", 6);
    Place("1.2.2.3", 3, 2, DirectionUp, CounterMoraleCheckPending);
    Place("1.2.3.2", 3, 3);
    // Wisconsin is reached by the spread and holds, so it counts as checked but not as routed: 1
    // of 2.
    EXPECT_EQ(Step(&Rout::RoutStep), "***** 1 units routed out of 2 units checked *****\n"
                                     "19th Indiana at (3, 2)\n");
    EXPECT_FALSE(At(3, 3, 0).IsRouted());
    EXPECT_TRUE(At(3, 3, 0).IsDisrupted());
}

TEST_F(MoraleWorld, DisruptionRallyAndRestReports)
{
    Rate("1.2.2.3", 0);
    Place("1.2.2.3", 3, 2, DirectionUp, CounterMoraleCheckPending);
    EXPECT_EQ(Step(&Rout::DisruptionStep),
              "***** 1 units disrupted out of 1 units checked *****\n");
    EXPECT_TRUE(At(3, 2, 0).IsDisrupted());
    EXPECT_EQ(Step(&Rout::DisruptionStep), "");

    Rate("1.2.3.2", 6);
    Place("1.2.3.2", 5, 2, DirectionUp, CounterRouted);
    Place("1.2.3.1", 5, 2); // its brigade's leader adds one: 7 beats any die
    EXPECT_EQ(Step(&Rout::RallyUnits), "***** 1 units rallied out of 1 units checked *****\n");
    EXPECT_FALSE(UnitOf("1.2.3.2").IsRouted());
    EXPECT_TRUE(UnitOf("1.2.3.2").IsDisrupted());

    UnitOf("1.2.2.3")._fatigue = 10;
    UnitOf("1.2.3.2")._fatigue = 10;
    // An active unit does not rest. It is missing from the count and keeps its fatigue of 10, but
    // the step still clears the flag.
    UnitOf("1.2.3.2").SetFlags(CounterActive);
    // Recovery is drawn at random; a high rate against a fatigue of 10, with the fixed seed, makes
    // full recovery repeatable.
    _engine._pdata._day_recovery = 200;
    EXPECT_EQ(Step(&Rout::RestUnits),
              "***** 1 units recovered all fatigue out of 1 units checked *****\n");
    EXPECT_EQ(UnitOf("1.2.3.2")._fatigue, 10);
    EXPECT_FALSE(UnitOf("1.2.3.2").Has(CounterActive));
}

TEST_F(MoraleWorld, RoutedUnitsFleeFromTheEnemy)
{
    Place("1.2.2.3", 3, 4, DirectionDown, CounterRouted);
    Place("2.3", 3, 3, DirectionDown);
    List<HexCoord> changed;
    List<HexCoord> routs;
    _engine.MoveRoutedUnits(changed, routs);
    EXPECT_EQ(StackSize(3, 4), 0);
    HexCoord where;
    ASSERT_GE(_engine.FindCounter(Find("1.2.2.3"), where, false), 1);
    EXPECT_GE(HexDistance(where, HexCoord(3, 3)), 3);
    const Counter &fled = At(where._x, where._y, 0);
    // Flight uses up half of the movement allowance.
    EXPECT_EQ(fled._movement_used, _engine.MovementAllowance(fled) / 2);

    // Without an enemy within six hexes there is nowhere to run: the unit keeps its movement.
    Place("1.3.2.2", 0, 7, DirectionDown, CounterRouted);
    _engine._units[3][3].Clear();
    _engine.MoveRoutedUnits(changed, routs);
    EXPECT_EQ(StackSize(0, 7), 1);
    EXPECT_EQ(At(0, 7, 0)._movement_used, 0);
}
