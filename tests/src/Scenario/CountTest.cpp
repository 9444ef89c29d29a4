/*
 * Checks the questions the Count layer answers about a battle: time of day, weather costs,
 * strengths of stacks, what a hex or a selection holds, ammunition, and reading the parameter
 * file. Most tests place counters on a small coded map, set options or parameter values directly
 * and compare one answer; boundary cases run from tables. Selections are arrays of stack positions
 * counted from 1 in the order of placing, with their length passed beside them. The reading tests
 * work in a temporary folder of their own, and a derived engine plays the computer side.
 */
#include "src/Scenario/Count.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using CountWorld = EngineWorld<Count>;

// ---------------------------------------------------------------- time of day

struct ClockCase
{
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char *_name;
    int _dawn_hour;
    int _dawn_minute;
    int _night_hour;
    int _night_minute;
    // Length of dawn and of dusk alike: with 2, dawn runs from 6:00 to 7:59 and dusk from 16:00 to
    // 17:59.
    int _twilight_hours;
    int _hour;
    int _minute;
    // Covers dawn, full daylight and dusk together, and is the opposite of _night in every row.
    bool _daytime;
    bool _dawn;
    bool _dusk;
    bool _full_daylight;
    bool _night;
};

// Each period includes its first minute and ends just before the next begins. With night at 19:30
// and one hour of twilight, dusk starts at 18:30, still holds at 19:29 and is over at 19:30. The
// half-hour rows catch a comparison that looks at hours and forgets minutes.
const std::array ClockCases = {
    ClockCase{"BeforeDawn", 6, 0, 18, 0, 1, 5, 59, false, false, false, false, true},
    ClockCase{"DawnBegins", 6, 0, 18, 0, 1, 6, 0, true, true, false, false, false},
    ClockCase{"DawnLastMinute", 6, 0, 18, 0, 1, 6, 59, true, true, false, false, false},
    ClockCase{"FullDaylightBegins", 6, 0, 18, 0, 1, 7, 0, true, false, false, true, false},
    ClockCase{"FullDaylightLastMinute", 6, 0, 18, 0, 1, 16, 59, true, false, false, true, false},
    ClockCase{"DuskBegins", 6, 0, 18, 0, 1, 17, 0, true, false, true, false, false},
    ClockCase{"DuskLastMinute", 6, 0, 18, 0, 1, 17, 59, true, false, true, false, false},
    ClockCase{"NightBegins", 6, 0, 18, 0, 1, 18, 0, false, false, false, false, true},
    ClockCase{"Midnight", 6, 0, 18, 0, 1, 0, 0, false, false, false, false, true},
    ClockCase{"HalfHourDawnBefore", 5, 30, 19, 30, 1, 5, 29, false, false, false, false, true},
    ClockCase{"HalfHourDawnBegins", 5, 30, 19, 30, 1, 5, 30, true, true, false, false, false},
    ClockCase{"HalfHourDawnEnds", 5, 30, 19, 30, 1, 6, 29, true, true, false, false, false},
    ClockCase{"HalfHourFullDaylight", 5, 30, 19, 30, 1, 6, 30, true, false, false, true, false},
    ClockCase{"HalfHourBeforeDusk", 5, 30, 19, 30, 1, 18, 29, true, false, false, true, false},
    ClockCase{"HalfHourDuskBegins", 5, 30, 19, 30, 1, 18, 30, true, false, true, false, false},
    ClockCase{"HalfHourDuskInNightHour", 5, 30, 19, 30, 1, 19, 29, true, false, true, false, false},
    ClockCase{"HalfHourNightBegins", 5, 30, 19, 30, 1, 19, 30, false, false, false, false, true},
    ClockCase{"LongTwilightFirstHour", 6, 0, 18, 0, 2, 16, 0, true, false, true, false, false},
    ClockCase{"LongTwilightSecondHour", 6, 0, 18, 0, 2, 17, 30, true, false, true, false, false},
    ClockCase{"LongTwilightDawnSecondHour", 6, 0, 18, 0, 2, 7, 59, true, true, false, false, false},
    ClockCase{"LongTwilightDayBegins", 6, 0, 18, 0, 2, 8, 0, true, false, false, true, false}};

class CountClockTest : public ::testing::TestWithParam<ClockCase>
{};

TEST_P(CountClockTest, TimeOfDay)
{
    const ClockCase &c = GetParam();
    // The clock needs only the parameter record and the date, so a bare engine without map or
    // counters is enough.
    Count count;
    count._pdata._dawn_hour = c._dawn_hour;
    count._pdata._dawn_minute = c._dawn_minute;
    count._pdata._night_hour = c._night_hour;
    count._pdata._night_minute = c._night_minute;
    count._pdata._twilight_hours = c._twilight_hours;
    count.SetDate(Date(1862, 9, 17, c._hour, c._minute));
    EXPECT_EQ(count.IsDaytime(), c._daytime);
    EXPECT_EQ(count.IsDawn(), c._dawn);
    EXPECT_EQ(count.IsDusk(), c._dusk);
    EXPECT_EQ(count.IsFullDaylight(), c._full_daylight);
    EXPECT_EQ(count.IsNight(), c._night);
}

INSTANTIATE_TEST_SUITE_P(Count, CountClockTest, ::testing::ValuesIn(ClockCases),
                         [](const auto &info) { return std::string(info.param._name); });

// ---------------------------------------------------------------- weather and movement costs

struct WeatherCostCase
{
    const char *_name;
    int _percent; // 0: no weather entry is current
    int _cost;
    // 0 stands for impassable, so scaling must neither turn a 0 into a cost nor a cost into 0.
    int _result;
};

// Fractions round up: 1 at 150 percent is 1.5 and becomes 2, and 1 at 101 percent is already 2.
// Below a hundred a passable hex stays passable: 3 at 10 percent is 0.3 and becomes 1.
const std::array WeatherCostCases = {WeatherCostCase{"NoWeather", 0, 5, 5},
                                     WeatherCostCase{"UnchangedAtHundred", 100, 3, 3},
                                     WeatherCostCase{"OneAtOneAndAHalfRoundsUp", 150, 1, 2},
                                     WeatherCostCase{"FourAtOneAndAHalf", 150, 4, 6},
                                     WeatherCostCase{"ZeroStaysImpassable", 150, 0, 0},
                                     WeatherCostCase{"JustAboveHundred", 101, 1, 2},
                                     WeatherCostCase{"Double", 200, 3, 6},
                                     WeatherCostCase{"HalfOfFour", 50, 4, 2},
                                     WeatherCostCase{"HalfOfOneStaysPassable", 50, 1, 1},
                                     WeatherCostCase{"TenthOfThreeStaysPassable", 10, 3, 1},
                                     WeatherCostCase{"HalfOfZero", 50, 0, 0}};

class CountWeatherCostTest : public ::testing::TestWithParam<WeatherCostCase>
{};

TEST_P(CountWeatherCostTest, ScalesTheCost)
{
    const WeatherCostCase &c = GetParam();
    Count count;
    if (c._percent != 0) {
        WeatherData weather;
        weather._move_cost = c._percent;
        count._pdata._weather_list.Append(weather);
        // Weather entries are counted from 1, so this selects the one just appended.
        count._weather = 1;
    }
    EXPECT_EQ(count.WeatherMoveCost(c._cost), c._result);
}

INSTANTIATE_TEST_SUITE_P(Count, CountWeatherCostTest, ::testing::ValuesIn(WeatherCostCases),
                         [](const auto &info) { return std::string(info.param._name); });

// ---------------------------------------------------------------- strengths

struct DisplayCase
{
    const char *_name;
    int _strength;
    int _shown;
};

// The leading digit stays and the others become zeros: 2600 shows as 2000 and 12345 as 10000.
// Anything below ten shows as 1, even 0.
const std::array DisplayCases = {DisplayCase{"Seven", 7, 1},
                                 DisplayCase{"Zero", 0, 1},
                                 DisplayCase{"Ten", 10, 10},
                                 DisplayCase{"FiftySix", 56, 50},
                                 DisplayCase{"NinetyNine", 99, 90},
                                 DisplayCase{"FourThirty", 430, 400},
                                 DisplayCase{"Thousand", 1000, 1000},
                                 DisplayCase{"TwentySixHundred", 2600, 2000},
                                 DisplayCase{"TwelveThousand", 12345, 10000}};

// EngineWorld already brings the gtest fixture base, so the parameter comes through
// WithParamInterface; TestWithParam would add that base a second time.
class CountDisplayTest : public EngineWorld<Count>,
                         public ::testing::WithParamInterface<DisplayCase>
{};

TEST_P(CountDisplayTest, MenShownByTheirLeadingDigit)
{
    Place("1.2.2.3", 2, 2)._strength = GetParam()._strength;
    bool limbered = true;
    // The last argument chooses what is counted: false for men, true for guns.
    EXPECT_EQ(_engine.DisplayStrength(2, 2, limbered, false), GetParam()._shown);
}

INSTANTIATE_TEST_SUITE_P(Count, CountDisplayTest, ::testing::ValuesIn(DisplayCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST_F(CountWorld, DisplayStrengthSumsEachUnitCutDown)
{
    const std::array<int, 4> men = {7, 56, 430, 2600};
    for (const int m : men)
        Place("1.2.2.3", 3, 3)._strength = m;
    Place("1.2.2.4", 3, 3); // guns are not men
    Place("1.2.2.1", 3, 3); // nor leaders
    bool limbered = false;
    // Each unit is cut down before adding: 1 + 50 + 400 + 2000 = 2451. Cutting the sum of 3093
    // instead would show 3000.
    EXPECT_EQ(_engine.DisplayStrength(3, 3, limbered, false), 2451);
}

TEST_F(CountWorld, DisplayStrengthOfGunsLeavesOutLimberedAndSpiked)
{
    Place("1.2.2.4", 3, 3);                                           // 6 guns in battery
    Place("1.2.2.4", 3, 3, DirectionUp, CounterColumn)._strength = 4; // limbered
    Place("1.2.2.4", 3, 3, DirectionUp, CounterSpiked)._strength = 5;
    Place("1.2.2.3", 3, 3);
    bool limbered = false;
    EXPECT_EQ(_engine.DisplayStrength(3, 3, limbered, true), 6);
    // The limbered guns are missing from the sum, but their presence is reported through the
    // reference argument.
    EXPECT_TRUE(limbered);

    Place("1.2.2.4", 4, 4);
    // limbered is still true from the stack before, so the false below shows that the call writes
    // the flag in both cases.
    EXPECT_EQ(_engine.DisplayStrength(4, 4, limbered, true), 6);
    EXPECT_FALSE(limbered);
}

struct EffectiveCase
{
    const char *_name;
    int _strength;
    bool _skirmishers;
    int _effective;
};

// Skirmishers cost 50 men, but the result never falls below 1: 50 and 51 both give 1, and 52 gives
// 2. The same strength in line is left as it is.
const std::array EffectiveCases = {EffectiveCase{"FiftyWithSkirmishers", 50, true, 1},
                                   EffectiveCase{"FiftyOneWithSkirmishers", 51, true, 1},
                                   EffectiveCase{"FiftyTwoWithSkirmishers", 52, true, 2},
                                   EffectiveCase{"TwoHundredWithSkirmishers", 200, true, 150},
                                   EffectiveCase{"TwoHundredInLine", 200, false, 200},
                                   EffectiveCase{"TenInLine", 10, false, 10}};

class CountEffectiveTest : public EngineWorld<Count>,
                           public ::testing::WithParamInterface<EffectiveCase>
{};

TEST_P(CountEffectiveTest, SkirmishersTakeFiftyMen)
{
    Counter &unit =
        Place("1.2.2.3", 1, 1, DirectionUp, GetParam()._skirmishers ? CounterSkirmishers : 0);
    // The counter's own strength is changed and the item's is not, since the counter is what the
    // engine is asked about.
    unit._strength = GetParam()._strength;
    EXPECT_EQ(_engine.EffectiveStrength(unit), GetParam()._effective);
}

INSTANTIATE_TEST_SUITE_P(Count, CountEffectiveTest, ::testing::ValuesIn(EffectiveCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST_F(CountWorld, StackStrengthsByKind)
{
    Place("1.2.2.1", 2, 2);                               // leader
    Place("1.2.2.3", 2, 2);                               // 450 infantry
    Place("1.2.2.4", 2, 2);                               // 6 guns
    Place("1.2.2.4", 2, 2, DirectionUp, CounterUncrewed); // 6 guns, uncrewed
    Place("4", 2, 2);                                     // wagon
    // The last argument changes the weight of a gun from 80 to 50 men: 450 + 480 = 930 against 450
    // + 300 = 750. The uncrewed battery adds nothing to either sum.
    EXPECT_EQ(_engine.StackStrength(2, 2, false), 450 + 6 * 80);
    EXPECT_EQ(_engine.StackStrength(2, 2, true), 450 + 6 * 50);
    // Here the uncrewed guns do count, since they still take up room: 12 guns at 80 make 960.
    EXPECT_EQ(_engine.ArtilleryStackingStrength(2, 2), 12 * 80);
    EXPECT_EQ(_engine.StrengthByArm(2, 2, true), 12);
    EXPECT_EQ(_engine.StrengthByArm(2, 2, false), 450);
    EXPECT_EQ(_engine.CountUnits(2, 2), 4);
    EXPECT_EQ(_engine.CountEffectiveUnits(2, 2), 3);
    EXPECT_TRUE(_engine.HasLeader(2, 2));
    // The limit is inclusive: the wagon's 800 points satisfy 800 but not 801.
    EXPECT_TRUE(_engine.HasWagonWithAtLeast(2, 2, 800));
    EXPECT_FALSE(_engine.HasWagonWithAtLeast(2, 2, 801));

    Place("2.2", 5, 5);                             // 400 cavalry, dismounted
    Place("2.3", 5, 5);                             // 300 infantry
    Place("2.2", 5, 5, DirectionUp, CounterColumn); // mounted: no infantry equivalent
    // Dismounted cavalry counts for three quarters, so 400 become 300; the infantry adds its full
    // 300 and the mounted unit nothing.
    EXPECT_EQ(_engine.InfantryEquivalentStrength(5, 5), 300 + 300);
}

TEST_F(CountWorld, EnemiesFriendsAndSides)
{
    Place("1.2.2.3", 2, 2);
    Place("2.2", 2, 3);
    // A coordinate below the map gives a plain false instead of reading outside the array.
    EXPECT_FALSE(_engine.HasEnemy(-1, 2, 0));
    EXPECT_FALSE(_engine.HasEnemy(2, -1, 0));
    // The last argument is the asking side, not the side looked for: side 0 finds the Confederate
    // unit an enemy and its own unit not.
    EXPECT_TRUE(_engine.HasEnemy(2, 3, 0));
    EXPECT_FALSE(_engine.HasEnemy(2, 2, 0));
    EXPECT_TRUE(_engine.HasFriendly(2, 2, 0));
    EXPECT_TRUE(_engine.HasNonPhasingUnit(2, 3));
    EXPECT_FALSE(_engine.HasNonPhasingUnit(2, 2));
    EXPECT_TRUE(_engine.IsAdjacentToEnemy(2, 2, 0));
    EXPECT_FALSE(_engine.IsAdjacentToEnemy(5, 5, 0));
}

TEST_F(CountWorld, UndefendedAndLifelessHexes)
{
    Place("2.1", 4, 4); // a Confederate leader alone
    EXPECT_TRUE(_engine.IsUndefendedEnemyHex(true, 4, 4));
    // With the first argument false the answer is no, although the hex is the same.
    EXPECT_FALSE(_engine.IsUndefendedEnemyHex(false, 4, 4));
    Place("2.4", 4, 4, DirectionUp, CounterSpiked);
    // Spiked guns do not defend, so adding the battery changes nothing; the infantry placed
    // further down does.
    EXPECT_TRUE(_engine.IsUndefendedEnemyHex(true, 4, 4));
    EXPECT_TRUE(_engine.HexHasNoFighters(4, 4));
    EXPECT_FALSE(_engine.HexHasNoLiveUnits(4, 4)); // the leader lives
    Place("2.3", 4, 4);
    EXPECT_FALSE(_engine.IsUndefendedEnemyHex(true, 4, 4));
    EXPECT_FALSE(_engine.HexHasNoFighters(4, 4));
    EXPECT_FALSE(_engine.IsUndefendedEnemyHex(true, 6, 6)); // empty

    Place("1.2.2.4", 1, 1, DirectionUp, CounterSpiked);
    Place("1.2.2.4", 1, 1, DirectionUp, CounterUncrewed);
    EXPECT_TRUE(_engine.HexHasNoLiveUnits(1, 1));
    // An empty hex is not a lifeless one: both questions need at least one counter there before
    // they can be true.
    EXPECT_FALSE(_engine.HexHasNoLiveUnits(6, 6));
    EXPECT_FALSE(_engine.HexHasNoFighters(6, 6));

    const int positions[] = {1, 2};
    Place("1.2.2.3", 0, 0);
    // The count of 1 means only the first position is read. The target hex is still empty, so
    // there is no enemy to find.
    EXPECT_FALSE(_engine.EntersUndefendedEnemyHex(0, 0, 4, 6, positions, 1));
    Place("2.1", 4, 6);
    // The two hexes are far apart, so the answer depends on who moves and what stands at the
    // target, not on their being neighbours.
    EXPECT_TRUE(_engine.EntersUndefendedEnemyHex(0, 0, 4, 6, positions, 1));
    Place("1.2.2.1", 0, 1);
    EXPECT_FALSE(_engine.EntersUndefendedEnemyHex(0, 1, 4, 6, positions, 1)); // leaders alone
}

TEST_F(CountWorld, SelectionQueries)
{
    Place("1.2.2.1", 2, 2);                                         // 1 leader
    Place("1.2.2.3", 2, 2, DirectionUp, CounterColumn);             // 2 infantry in column
    Place("1.2.2.4", 2, 2, DirectionUp, CounterColumn);             // 3 limbered battery
    Place("2.2", 2, 2, DirectionUp, CounterColumn | CounterRouted); // 4 mounted cavalry, routed
    const int leader[] = {1};
    const int leader_and_guns[] = {1, 3};
    const int all[] = {1, 2, 3, 4};
    const int guns[] = {3};
    EXPECT_TRUE(_engine.AllLeaders(2, 2, leader, 1));
    // An empty selection counts as all leaders.
    EXPECT_TRUE(_engine.AllLeaders(2, 2, nullptr, 0));
    EXPECT_FALSE(_engine.AllLeaders(2, 2, all, 4));
    EXPECT_TRUE(_engine.AllArtillery(2, 2, guns, 1));
    EXPECT_FALSE(_engine.AllArtillery(2, 2, leader_and_guns, 2));
    EXPECT_TRUE(_engine.AllArtillery(2, 2, nullptr, 0));
    // For artillery and gunboats an empty selection is not enough: on an occupied hex the
    // artillery question was true, but on an empty hex both are false.
    EXPECT_FALSE(_engine.AllArtillery(6, 6, nullptr, 0));
    EXPECT_FALSE(_engine.AllGunboats(6, 6, nullptr, 0));
    // The leader carries no column flag, yet he does not spoil the answer for the units with him.
    EXPECT_TRUE(_engine.AllInColumn(2, 2, all, 4));
    EXPECT_TRUE(_engine.AnyMountedCavalry(2, 2, all, 4));
    EXPECT_FALSE(_engine.AnyMountedCavalry(2, 2, leader_and_guns, 2));
    EXPECT_TRUE(_engine.AnyHasGuns(2, 2, leader_and_guns, 2));
    EXPECT_FALSE(_engine.AnyGunboat(2, 2, all, 4));
    EXPECT_EQ(_engine.CountNonLeaders(2, 2, all, 4), 3);
    // This sums to 1330: the guns weigh 80 each, the cavalry counts its full 400 though mounted
    // and routed, and the leader adds nothing.
    EXPECT_EQ(_engine.SelectedStackingStrength(2, 2, all, 4), 450 + 6 * 80 + 400);
    EXPECT_FALSE(_engine.NoSteadyCombatUnit(2, 2, all, 4));
    const int routed[] = {1, 4};
    // The infantry at position 2 was the steady unit in the full selection; without it only a
    // leader and a routed unit remain.
    EXPECT_TRUE(_engine.NoSteadyCombatUnit(2, 2, routed, 2));
    EXPECT_TRUE(_engine.AllLeadersOrRouted(2, 2, routed, 2));
}

TEST_F(CountWorld, EmbarkedSelections)
{
    Place("1.2.2.1", 2, 2);
    Place("1.2.2.3", 2, 2, DirectionUp, CounterInBoats | CounterColumn);
    Place("3", 2, 2);
    const int all[] = {1, 2, 3};
    const int leader[] = {1};
    // Only the infantry carries the boat flag. The leader and the gunboat do not stand in the way,
    // but a leader chosen alone does not count as embarked.
    EXPECT_TRUE(_engine.AllEmbarked(2, 2, all, 3));
    EXPECT_FALSE(_engine.AllEmbarked(2, 2, leader, 1));
    EXPECT_EQ(_engine.CountSelectedGunboats(2, 2, all, 3), 1);
    EXPECT_EQ(_engine.CountGunboats(2, 2), 1);
    _engine.ClearInBoats(2, 2, all, 3);
    EXPECT_FALSE(At(2, 2, 2).Has(CounterInBoats));
    // With the flag gone from the infantry, the same selection is no longer embarked.
    EXPECT_FALSE(_engine.AllEmbarked(2, 2, all, 3));
}

TEST_F(CountWorld, OrganizationAndFire)
{
    Counter &indiana = Place("1.2.2.3", 2, 2);
    Place("1.2.3.2", 3, 3);
    Place("1.2.2.4", 3, 3);
    EXPECT_TRUE(_engine.HasMixedOrganization(3, 3, indiana));
    EXPECT_FALSE(_engine.HasMixedOrganization(2, 2, indiana));
    At(3, 3, 1).SetFlags(CounterFiredOn);
    EXPECT_TRUE(_engine.HasFiredOnUnit(3, 3, nullptr));
    EXPECT_TRUE(_engine.HasFiredOnUnit(3, 3, static_cast<const CompoundItem *>(Find("1.2.3"))));
    EXPECT_FALSE(_engine.HasFiredOnUnit(3, 3, static_cast<const CompoundItem *>(Find("1.2.2"))));
    EXPECT_FALSE(_engine.HasCommittedAttacker(3, 3));
    At(3, 3, 2).SetFlags(CounterAttacking);
    EXPECT_TRUE(_engine.HasCommittedAttacker(3, 3));
    EXPECT_TRUE(_engine.HasArtilleryOf(3, 3, 0, false));
    At(3, 3, 2).SetFlags(CounterColumn);
    EXPECT_FALSE(_engine.HasArtilleryOf(3, 3, 0, false));
    // The last argument lets limbered guns count as well; the side must still match, as the next
    // line shows.
    EXPECT_TRUE(_engine.HasArtilleryOf(3, 3, 0, true));
    EXPECT_FALSE(_engine.HasArtilleryOf(3, 3, 1, true));
}

TEST_F(CountWorld, AmmunitionAndWeapons)
{
    // With every fire value at zero no weapon reaches anything, so the test controls the range by
    // the single entry it sets later.
    _engine._pdata._weapon_fire.assign(_engine._pdata._weapon_fire.size(), 0.0);
    EXPECT_EQ(_engine.WeaponMaxRange('R'), 0);
    Place("1.2.2.3", 2, 2); // rifle musket 'R'
    // The unit has no ammunition flag yet; a weapon without range is enough to count as out of
    // ammunition.
    EXPECT_TRUE(_engine.AllOutOfAmmo(2, 2));
    // The table holds MaxRange entries per weapon letter, starting at range 1, so offset 4 is
    // range 5. The greatest range with a value above zero is the weapon's reach.
    _engine._pdata._weapon_fire[('R' - 'A') * Pdata::MaxRange + 4] = 0.5;
    EXPECT_EQ(_engine.WeaponMaxRange('R'), 5);
    EXPECT_FALSE(_engine.AllOutOfAmmo(2, 2));
    At(2, 2, 1).SetFlags(CounterOutOfAmmo);
    EXPECT_TRUE(_engine.AllOutOfAmmo(2, 2));
    EXPECT_TRUE(_engine.IsIndirectFireWeapon(*Find("3")));
    EXPECT_FALSE(_engine.IsIndirectFireWeapon(*Find("1.2.2.4")));
}

TEST_F(CountWorld, ArtilleryAmmunitionLastsTheTurnsLeft)
{
    _engine._options &= ~OptionPerCannonAmmo;
    Place("1.2.2.4", 1, 1);
    Place("1.2.2.4", 2, 2);
    Place("1.2.2.4", 3, 3, DirectionUp, CounterColumn); // limbered: no user
    // Without per-cannon ammunition a battery is one user, giving 2; with it each gun is one,
    // giving 2 * 6 = 12.
    EXPECT_EQ(_engine.ArtilleryAmmoUsers(0), 2);
    _engine._options |= OptionPerCannonAmmo;
    EXPECT_EQ(_engine.ArtilleryAmmoUsers(0), 12);
    _engine._options &= ~OptionPerCannonAmmo;
    _engine.SetTurn(3);
    _engine.SetLastTurn(10); // six turns after this one
    _engine._artillery_ammo[0] = 13;
    // The division drops the fraction: 13 / 2 is 6 and not more than the six turns, while 14 / 2
    // is 7 and is enough.
    EXPECT_FALSE(_engine.HasAmmoForRemainingTurns(0)); // 6 < 13 / 2 is false
    _engine._artillery_ammo[0] = 14;
    EXPECT_TRUE(_engine.HasAmmoForRemainingTurns(0));
    EXPECT_FALSE(_engine.HasAmmoForRemainingTurns(1));  // no users: 6 < 0 is false
    EXPECT_EQ(_engine.AIFireThreshold(At(1, 1, 1)), 1); // not a computer side
}

TEST_F(CountWorld, CounterFormations)
{
    const Counter &column = Place("1.2.2.3", 1, 1, DirectionUp, CounterColumn);
    const Counter &line = Place("1.2.2.3", 1, 2);
    const Counter &routed = Place("1.2.2.3", 1, 3, DirectionUp, CounterRouted);
    const Counter &mounted = Place("2.2", 4, 4, DirectionUp, CounterColumn);
    const Counter &dismounted = Place("2.2", 4, 5);
    EXPECT_TRUE(_engine.IsInfantryInColumn(column));
    // Neither a column nor a routed unit is in line, so a missing column flag alone does not prove
    // a line.
    EXPECT_FALSE(_engine.IsInLine(column));
    EXPECT_TRUE(_engine.IsInLine(line));
    EXPECT_FALSE(_engine.IsInLine(routed));
    // Cavalry has no flag of its own for being mounted: the column flag means mounted, and without
    // it the unit is dismounted and may be in line.
    EXPECT_TRUE(_engine.IsMountedCavalry(mounted));
    EXPECT_FALSE(_engine.IsMountedCavalry(dismounted));
    EXPECT_TRUE(_engine.IsInLine(dismounted));
}

TEST_F(CountWorld, RearMoveAndBridgeLoads)
{
    Counter &battery = Place("1.2.2.4", 3, 3, DirectionUp);
    _engine._options &= ~OptionRearMove;
    EXPECT_FALSE(_engine.IsRearMove(battery, 3, 3, DirectionDown));
    _engine._options |= OptionRearMove;
    // The battery faces up, so straight down is backwards; down-left is not, and the option must
    // be on.
    EXPECT_TRUE(_engine.IsRearMove(battery, 3, 3, DirectionDown));
    EXPECT_FALSE(_engine.IsRearMove(battery, 3, 3, DirectionDownLeft));
    _engine.SetElevationLevel(3, 4, 1);
    EXPECT_FALSE(_engine.IsRearMove(battery, 3, 3, DirectionDown)); // uphill
    // Each obstacle is removed before the next is tried, so that a false answer has only one
    // possible cause.
    _engine.SetElevationLevel(3, 4, 0);
    _engine.SetTerrain(3, 4, TerrainForest);
    EXPECT_FALSE(_engine.IsRearMove(battery, 3, 3, DirectionDown));
    _engine.SetTerrain(3, 4, TerrainClear);
    battery.SetFlags(CounterDisrupted);
    EXPECT_FALSE(_engine.IsRearMove(battery, 3, 3, DirectionDown));
    Counter &edge = Place("1.2.2.4", 0, 7, DirectionUp);
    EXPECT_FALSE(_engine.IsRearMove(edge, 0, 7, DirectionDown)); // off the map

    _engine._pdata._bridge_maximum = 200;
    _engine._options &= ~OptionBridgeRules;
    // With the bridge rules off a load is just 1, whatever the maximum.
    EXPECT_EQ(_engine.InfantryBridgeLoad(), 1);
    EXPECT_EQ(_engine.HeavyBridgeLoad(), 1);
    _engine._options |= OptionBridgeRules;
    // Loads are shares of the maximum of 200: a quarter for infantry, half for cavalry and three
    // quarters for heavy loads.
    EXPECT_EQ(_engine.InfantryBridgeLoad(), 50);
    EXPECT_EQ(_engine.CavalryBridgeLoad(), 100);
    EXPECT_EQ(_engine.HeavyBridgeLoad(), 150);
}

TEST_F(CountWorld, MovementAllowanceFollowsTheTwoThirdsRule)
{
    _engine._pdata._allowance = {7, 12, 6, 4};
    const Counter &unit = Place("1.2.2.3", 1, 1, DirectionUp, CounterDisrupted);
    _engine._options |= OptionTwoThirdsDisrupted;
    // Infantry uses the first allowance, 7. Two thirds of it is 4.67, cut to 4; without the option
    // the disrupted unit gets half, 3.5, cut to 3.
    EXPECT_EQ(_engine.MovementAllowance(unit), 4);
    _engine._options &= ~OptionTwoThirdsDisrupted;
    EXPECT_EQ(_engine.MovementAllowance(unit), 3);
}

// ---------------------------------------------------------------- reading the parameter data

class CountReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process number and the test name keep tests that run at the same time out of each
        // other's folder.
        _home = std::filesystem::temp_directory_path() /
                ("count-read-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that broke off may have left a folder with the same name, so it is emptied first.
        std::filesystem::remove_all(_home);
        for (const char *folder : {"Maps", "OOBs", "Data", "Logs"})
            std::filesystem::create_directories(_home / folder);
        _previous = std::filesystem::current_path();
        // The module names its files by relative paths, so the working folder must be the
        // temporary one before anything is read.
        std::filesystem::current_path(_home);
        InitLogPaths(_home.string(), true);
        // Message boxes are collected instead of shown, which keeps the test from waiting for a
        // click and lets it compare the text.
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes.push_back(text);
            return IDOK;
        });
        Map map(4, 3);
        map.SetTitle("Read Test");
        // Both output streams close when SetUp returns, so the map and the order of battle are
        // fully on disk before a test body reads them.
        std::ofstream map_file(_home / "Maps" / "test.map", std::ios::binary);
        ASSERT_TRUE(map.Write(map_file));
        std::ofstream oob_file(_home / "OOBs" / "test.oob");
        oob_file << WorldOB;
        std::filesystem::copy_file(std::string(XC_TEST_SOURCE_DIR) + "/game/Data/harrow.pdt",
                                   _home / "Data" / "harrow.pdt");
        _count._map_file = "Maps\\test.map";
        _count._oob_file = "OOBs\\test.oob";
    }

    void TearDown() override
    {
        // The hook holds a pointer to this fixture and must be gone before the fixture is.
        SetMessageBoxHook(nullptr);
        // The working folder is left before it is deleted, as some platforms refuse to remove the
        // current one.
        std::filesystem::current_path(_previous);
        std::filesystem::remove_all(_home);
    }

    std::filesystem::path _home;
    std::filesystem::path _previous;
    std::vector<std::string> _boxes;
    Count _count;
};

TEST_F(CountReadTest, ReadsTheNamedFileAndDefaultsWithoutOne)
{
    _count._param_file = "Data\\harrow.pdt";
    ASSERT_TRUE(_count.ReadModuleData());
    // The width comes from the small map written in SetUp, so the call reads the map along with
    // the parameters.
    EXPECT_EQ(_count.Width(), 4);
    EXPECT_EQ(_count._pdata._weather_list.Count(), 3);
    EXPECT_EQ(_count._pdata._max_stacking, 1500);

    _count._param_file = "";
    ASSERT_TRUE(_count.ReadModuleData());
    // The whole record is compared with a new one, so any value left over from the first read
    // would show.
    EXPECT_TRUE(_count._pdata == Pdata());
    EXPECT_TRUE(_boxes.empty());
}

TEST_F(CountReadTest, ReportsAMissingFile)
{
    _count._param_file = "Data\\absent.pd";
    EXPECT_FALSE(_count.ReadModuleData());
    // Exactly one message is expected: a failed read must not go on and report further errors.
    ASSERT_EQ(_boxes.size(), 1u);
    EXPECT_EQ(_boxes[0], ShownPath("Data\\absent.pd") + " not found");
}

TEST_F(CountReadTest, ReportsBadDataWithItsLineAndKeepsTheRecord)
{
    std::ifstream good(_home / "Data" / "harrow.pdt");
    std::ofstream bad(_home / "Data" / "bad.pd");
    std::string line;
    for (int n = 1; std::getline(good, line); ++n)
        bad << (n == 14 ? "1500 10 0" : line) << '\n'; // strength point 0 on line 14
    // Closing writes out the buffer; otherwise the engine could read a file that is cut short.
    bad.close();
    // A value the file does not hold: finding 777 afterwards shows that a failed read leaves the
    // old record whole.
    _count._pdata._max_stacking = 777;
    _count._param_file = "Data\\bad.pd";
    EXPECT_FALSE(_count.ReadModuleData());
    ASSERT_EQ(_boxes.size(), 1u);
    EXPECT_EQ(_boxes[0], ShownPath("Data\\bad.pd") + " file data error, at or before line 14");
    EXPECT_EQ(_count._pdata._max_stacking, 777);
}

// A side run by the computer opponent, with every hex 4 hexes from the enemy.
class ComputerCount : public Count
{
public:
    // Side 0 is the computer's and side 1 is not, so one battle can show both answers.
    int SideAIMode(int side) const override { return side == 0 ? 1 : 0; }
    // The fixed distance makes the fire table alone decide whether a battery reaches the enemy.
    int EnemyDistance(int, int) const override { return 4; }
};

using ComputerCountWorld = EngineWorld<ComputerCount>;

TEST_F(ComputerCountWorld, FireThresholdsOfTheComputerSide)
{
    _engine._options &= ~OptionPerCannonAmmo;
    _engine._pdata._weapon_fire.assign(_engine._pdata._weapon_fire.size(), 0.0);
    // Sets one range only and leaves the others alone, so values from earlier calls stay until
    // they are cleared by hand.
    const auto reach = [this](char code, int range) {
        _engine._pdata._weapon_fire[static_cast<size_t>(code - 'A') * Pdata::MaxRange + range - 1] =
            1.0;
    };
    reach('N', 6); // Battery B reaches the enemy
    Counter &battery = Place("1.2.2.4", 1, 1);
    // The counter is placed as a Union battery and then given the other side's item, which leaves
    // one battery for side 0.
    Place("1.2.2.4", 2, 2)._item = Find("2.4"); // a Confederate battery: not this side's
    EXPECT_EQ(_engine.ArtilleryAmmoUsers(0), 1);
    reach('N', 3);
    // Offset 5 is range 6. Unless it is cleared, the reach would stay at 6 and the shorter range
    // set above would have no effect.
    _engine._pdata._weapon_fire[static_cast<size_t>('N' - 'A') * Pdata::MaxRange + 5] = 0.0;
    EXPECT_EQ(_engine.ArtilleryAmmoUsers(0), 0); // out of reach at 3 hexes

    // A reach equal to the distance of 4 is enough, so the battery is a user again and the
    // ammunition is divided by 1.
    reach('N', 4);
    _engine.SetTurn(1);
    _engine.SetLastTurn(10); // eight turns after this one
    _engine._artillery_ammo[0] = 8;
    // The threshold is the battery's 6 guns when ammunition is short; one round more, 9, exceeds
    // the eight turns and lowers it to 1.
    EXPECT_EQ(_engine.AIFireThreshold(battery), 6); // 8 < 8 / 1 fails: only full salvoes
    _engine._artillery_ammo[0] = 9;
    EXPECT_EQ(_engine.AIFireThreshold(battery), 1);

    const Counter &infantry = Place("1.2.2.3", 3, 3);
    EXPECT_EQ(_engine.AIFireThreshold(infantry), 9); // 450 / 50
    Counter &few = Place("1.2.2.3", 3, 4);
    few._strength = 30;
    // 30 / 50 is 0 in whole numbers, and the threshold is kept at 1 at least.
    EXPECT_EQ(_engine.AIFireThreshold(few), 1);
    const Counter &rebel = Place("2.3", 5, 5);
    EXPECT_EQ(_engine.AIFireThreshold(rebel), 1); // a side played by a person
}
