/*
 * Drives the fatigue rules on the small shared battle: each test places counters by item path,
 * calls one of the fatigue methods and reads the result back from the counter's own total and
 * flags. The total builds up from call to call, so the order of calls within a test matters. The
 * clock and the option bits of the engine decide whether a night penalty joins in. The last test
 * leaves the small battle and loads a complete scenario from disk instead.
 */
#include "src/Scenario/Fatigue.h"

#include "tests/src/Scenario/EngineWorld.h"
#include "tests/src/Units/UnitsHome.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

class FatigueWorld : public EngineWorld<Fatigue>
{
protected:
    void SetUp() override
    {
        // The base set-up has to be called by hand, and first: it reads the order of battle and
        // sizes the grids that Place relies on.
        EngineWorld<Fatigue>::SetUp();
        _engine._pdata._max_fatigue = 900;
        _engine._pdata._night_movement_penalty = 10;
        _engine._options |= OptionNightMovementFatigue;
        // Noon keeps the night penalty out of a test unless it moves the clock itself.
        SetClock(12, 0);
    }

    void SetClock(int hour, int minute) { _engine.SetDate(Date(1862, 9, 17, hour, minute)); }
};

struct LevelCase
{
    // Ends up in the test's name, so it must be unique and hold only letters and digits.
    const char *_name;
    int _fatigue;
    int _level;
};

// The pairs 299/300 and 599/600 sit on either side of each threshold; 5000 shows that the level
// stops at 2.
const std::array LevelCases = {LevelCase{"Fresh", 0, 0},       LevelCase{"JustFresh", 299, 0},
                               LevelCase{"Tired", 300, 1},     LevelCase{"JustTired", 599, 1},
                               LevelCase{"Exhausted", 600, 2}, LevelCase{"Spent", 5000, 2}};

// Built on the plain world, so the maximum of 900 set in FatigueWorld does not apply here.
class FatigueLevelTest : public EngineWorld<Fatigue>,
                         public ::testing::WithParamInterface<LevelCase>
{};

TEST_P(FatigueLevelTest, ThreeLevels)
{
    Counter &unit = Place("1.2.2.3", 1, 1);
    unit._fatigue = GetParam()._fatigue;
    EXPECT_EQ(_engine.FatigueLevel(unit), GetParam()._level);
}

INSTANTIATE_TEST_SUITE_P(Fatigue, FatigueLevelTest, ::testing::ValuesIn(LevelCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST_F(FatigueWorld, AddsUpToTheMaximumThenAsksForMorale)
{
    Counter &unit = Place("1.2.2.3", 1, 1);
    unit._fatigue = 880;
    // 880 + 50 would be 930 and is cut to 900. Reaching the maximum asks for no morale check yet;
    // that takes a further addition that starts at the maximum and passes true.
    _engine.AddFatigue(unit, 50, true);
    EXPECT_EQ(unit._fatigue, 900);
    EXPECT_FALSE(unit.Has(CounterMoraleCheckPending));
    _engine.AddFatigue(unit, 50, false);
    EXPECT_FALSE(unit.Has(CounterMoraleCheckPending));
    _engine.AddFatigue(unit, 50, true);
    EXPECT_EQ(unit._fatigue, 900);
    EXPECT_TRUE(unit.Has(CounterMoraleCheckPending));
}

TEST_F(FatigueWorld, LossesAtTheMaximumBringOnlyAMoraleCheck)
{
    Counter &unit = Place("1.2.2.3", 1, 1);
    unit._fatigue = 900;
    _engine.LossFatigue(unit, 40);
    EXPECT_EQ(unit._fatigue, 900);
    EXPECT_TRUE(unit.Has(CounterMoraleCheckPending));
    EXPECT_TRUE(unit.Has(CounterFiredOn));
    EXPECT_TRUE(unit.Has(CounterActive));
}

TEST_F(FatigueWorld, UncrewedBatteriesNeverTire)
{
    Counter &battery = Place("1.2.2.4", 1, 1, DirectionUp, CounterUncrewed);
    _engine.FiredFatigue(battery, 40);
    _engine.LossFatigue(battery, 40);
    EXPECT_EQ(battery._fatigue, 0);
}

TEST_F(FatigueWorld, FiredOnInDaylight)
{
    Counter &unit = Place("1.2.2.3", 1, 1);
    _engine.FiredFatigue(unit, 40);
    EXPECT_EQ(unit._fatigue, 40);
    EXPECT_TRUE(unit.Has(CounterFiredOn));
    EXPECT_TRUE(unit.Has(CounterActive));
    EXPECT_FALSE(unit.Has(CounterMoraleCheckPending));
}

TEST_F(FatigueWorld, FiredOnAtNightBeforeBeingActiveAddsTheNightPenaltyOnce)
{
    // The first shot adds 40 + 10 = 50 and makes the unit active, so the second adds a bare 40,
    // giving 90.
    SetClock(22, 0);
    Counter &unit = Place("1.2.2.3", 1, 1);
    _engine.FiredFatigue(unit, 40);
    EXPECT_EQ(unit._fatigue, 50);
    _engine.FiredFatigue(unit, 40); // active now: no second penalty
    EXPECT_EQ(unit._fatigue, 90);

    // A fresh, inactive unit, so that only the cleared option can account for the missing penalty.
    Counter &other = Place("1.2.3.2", 2, 2);
    _engine._options &= ~OptionNightMovementFatigue;
    _engine.FiredFatigue(other, 40);
    EXPECT_EQ(other._fatigue, 40);
}

TEST_F(FatigueWorld, NightMovement)
{
    Counter &unit = Place("1.2.2.3", 1, 1);
    _engine.NightMoveFatigue(unit); // daylight
    EXPECT_EQ(unit._fatigue, 0);
    SetClock(17, 30); // dusk is no night
    _engine.NightMoveFatigue(unit);
    EXPECT_EQ(unit._fatigue, 0);
    SetClock(3, 0);
    _engine.NightMoveFatigue(unit);
    EXPECT_EQ(unit._fatigue, 10);
    unit._fatigue = 900;
    _engine.NightMoveFatigue(unit);
    EXPECT_EQ(unit._fatigue, 900);
    EXPECT_FALSE(unit.Has(CounterMoraleCheckPending)); // night movement at the maximum: nothing
    Counter &leader = Place("1.2.2.1", 2, 2);
    _engine.NightMoveFatigue(leader); // only combat units tire
    EXPECT_EQ(leader._fatigue, 0);
    Counter &wagon = Place("4", 3, 3);
    _engine.FiredFatigue(wagon, 40); // nor do wagons under fire
    EXPECT_EQ(wagon._fatigue, 0);
    EXPECT_FALSE(wagon.Has(CounterFiredOn));
}

TEST_F(FatigueWorld, GunboatDamage)
{
    // Two boats: full damage 500, disabled from 375, damaged from 250.
    Counter &gunboat = Place("3", 1, 1);
    // One point short of the first threshold; the steps of 1 and 125 then land exactly on 250 and
    // 375.
    _engine.AddFatigue(gunboat, 249, false);
    EXPECT_FALSE(gunboat.Has(CounterDisrupted | CounterRouted));
    _engine.AddFatigue(gunboat, 1, false);
    EXPECT_TRUE(gunboat.IsDisrupted());
    EXPECT_FALSE(gunboat.IsRouted());
    _engine.AddFatigue(gunboat, 125, false);
    EXPECT_TRUE(gunboat.IsRouted());

    // At full damage neither flag is set, so those flags alone cannot tell a wreck from an
    // undamaged boat.
    Counter &wrecked = Place("3", 2, 2);
    _engine.AddFatigue(wrecked, 500, false);
    EXPECT_FALSE(wrecked.Has(CounterDisrupted | CounterRouted));
}

TEST_F(FatigueWorld, FatigueAmountStaysBetweenTwiceAndMultiplierTimesTheBase)
{
    SetRandomSeed(4242);
    // Indexed by the gain itself, hence 61 entries for 0 to 60. The ASSERT lines leave the test
    // before a gain outside the range could index past the end.
    std::array<bool, 61> seen{};
    for (int i = 0; i < 3000; ++i) {
        const int gain = _engine.FatigueAmount(10); // multiplier 6
        ASSERT_GE(gain, 20);
        ASSERT_LE(gain, 60);
        seen[gain] = true;
    }
    // Both ends of the range must turn up: 2 x 10 and 6 x 10.
    EXPECT_TRUE(seen[20]);
    EXPECT_TRUE(seen[60]);

    // With a multiplier of 2 the two ends meet, so each draw is 2 x 7 = 14.
    _engine._pdata._fatigue_multiplier = 2.0;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(_engine.FatigueAmount(7), 14);

    _engine._pdata._fatigue_multiplier = 0.0; // never below the base
    for (int i = 0; i < 100; ++i)
        ASSERT_GE(_engine.FatigueAmount(7), 7);
}

using SampleBattle = UnitsHome;

// The whole chain so far reads the sample battle with its parameter data and sizes its own grids.
TEST_F(SampleBattle, LoadsWithItsParameterData)
{
    Fatigue engine;
    ASSERT_TRUE(engine.ReadScenarioFile("main.scn")) << Boxes();
    EXPECT_EQ(engine._pdata._param_title, "Harrow Creek Rules");
    EXPECT_EQ(engine._pdata._max_stacking, 1500);
    // ASSERT rather than EXPECT, as the next lines look up entry 1 of this list.
    ASSERT_EQ(engine._pdata._weather_list.Count(), 3);
    EXPECT_EQ(engine._pdata.WeatherName(1), "Morning Mist");
    EXPECT_TRUE(DateEqual(engine._pdata.WeatherDate(1), Date(1863, 5, 14, 7, 0)));
    EXPECT_TRUE(engine.IsFullDaylight()); // 7:00, dawn at 4:30 with one hour of twilight
    EXPECT_GT(engine.WeaponMaxRange('R'), 0);
    // The far corner is in range only if the trail grid was sized to the loaded map. It reads 0
    // before the step is marked and 1 after.
    EXPECT_EQ(engine.Trail(engine.Width() - 1, engine.Height() - 1), 0);
    engine.UndoMarkStep(engine.Width() - 1, engine.Height() - 1, engine.Width() - 1,
                        engine.Height() - 2);
    EXPECT_EQ(engine.Trail(engine.Width() - 1, engine.Height() - 1), 1);
    EXPECT_TRUE(_boxes.empty()) << Boxes();
}
