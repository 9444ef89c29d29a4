// The sample battle read from its files: a stack fires, a unit routs, rallies and retreats.

#include "src/Scenario/Rout.h"
#include "tests/src/Units/UnitsHome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SampleBattleRules : public UnitsHome
{
protected:
    // The first counter of the side that is a combat unit without guns.
    static HexCoord FirstInfantry(Rout &engine, int side)
    {
        for (int x = 0; x < engine.Width(); ++x)
            for (int y = 0; y < engine.Height(); ++y) {
                const auto *node = engine._units[x][y].Head();
                for (; node != nullptr; node = node->_next) {
                    const Counter &c = node->_value;
                    if (c._item != nullptr && c._item->_side == side &&
                        c._item->Type() == ItemUnit && !c._item->HasGuns())
                        return HexCoord(x, y);
                }
            }
        return HexCoord();
    }

    static int PositionOfInfantry(Rout &engine, HexCoord hex)
    {
        int position = 1;
        for (const auto *node = engine._units[hex._x][hex._y].Head(); node != nullptr;
             node = node->_next, ++position)
            if (node->_value._item->Type() == ItemUnit && !node->_value._item->HasGuns())
                return position;
        return 0;
    }
};

TEST_F(SampleBattleRules, FireRoutRallyAndRetreatThroughTheLayers)
{
    Rout engine;
    ASSERT_TRUE(engine.ReadScenarioFile("main.scn")) << (_boxes.empty() ? "" : _boxes[0]);
    engine.AllocateSpotting();
    SetRandomSeed(1863);
    SetChooserSeed(1863);

    // Bring a Union regiment next to a Confederate one, facing it, in the Union fire phase.
    const HexCoord rebel = FirstInfantry(engine, 1);
    const HexCoord yank = FirstInfantry(engine, 0);
    ASSERT_FALSE(rebel.IsNone());
    ASSERT_FALSE(yank.IsNone());
    HexCoord beside;
    DirectionSet toward;
    for (DirectionSet d(DirectionUp); d.IsValid() && beside.IsNone(); d.Next()) {
        HexCoord n;
        if (engine.Neighbour(d, rebel._x, rebel._y, n) && engine._units[n._x][n._y].IsEmpty() &&
            engine.Terrain(n._x, n._y) != TerrainWater &&
            engine.Terrain(n._x, n._y) != TerrainBlocked) {
            beside = n;
            toward = d.Opposite();
        }
    }
    ASSERT_FALSE(beside.IsNone());
    int from_position = PositionOfInfantry(engine, yank);
    int moving[] = {from_position};
    ASSERT_TRUE(engine.MoveTo(yank._x, yank._y, beside._x, beside._y, moving, 1));
    Counter &firer = engine._units[beside._x][beside._y].Get(1)->_value;
    firer._facing = toward;
    firer._flags = 0;
    firer._movement_used = 0;
    engine.SetSide(0);
    engine.SetPhase(OffensiveFirePhase);
    engine._options &= ~(OptionPlayInPhases | OptionSeparateMelee);

    int units[] = {1};
    EXPECT_STREQ(engine.CheckFire(beside, rebel, units, 1).Text(), "");
    const int target = 1; // the first non-leader of the target hex
    engine.RecordFireDirection(units, 1, beside, rebel, target);
    String ammo;
    const std::string report = engine.Fire(beside, rebel, units, 1, target, ammo).Text();
    EXPECT_NE(report.find("Range = 1 Modifier = "), std::string::npos) << report;
    EXPECT_TRUE(firer.Has(CounterFired | CounterActive));
    EXPECT_EQ(engine.CheckFire(beside, rebel, units, 1),
              String("Cannot fire using unit that has already fired"));

    // The Confederate regiment must take a morale check; rated 0 it always fails.
    const int rebel_position = PositionOfInfantry(engine, rebel);
    ASSERT_GE(rebel_position, 1);
    Counter &shaken = engine._units[rebel._x][rebel._y].Get(rebel_position)->_value;
    static_cast<UnitItem *>(shaken._item)->_quality = 0;
    shaken.SetFlags(CounterMoraleCheckPending);
    engine.SetSide(1);
    engine.SetPhase(MovementPhase);
    List<HexCoord> changed;
    const std::string rout = engine.RoutStep(changed).Text();
    EXPECT_EQ(rout.rfind("***** ", 0), 0u) << rout;
    EXPECT_NE(rout.find(shaken.Name().Text()), std::string::npos) << rout;
    EXPECT_TRUE(shaken.IsRouted());

    // Rated 6 with a leader beside it, it rallies on any die.
    static_cast<UnitItem *>(shaken._item)->_quality = 7;
    EXPECT_EQ(engine.RallyUnits(changed).Text(),
              std::string("***** 1 units rallied out of 1 units checked *****\n"));
    EXPECT_FALSE(shaken.IsRouted());

    // Beaten in melee, the regiment gives ground away from the Union regiment.
    HexCoord where = rebel;
    int group[] = {rebel_position};
    int count = 1;
    (void)engine.RetreatAfterMelee(where, group, count, 1);
    EXPECT_NE(where, rebel);
    EXPECT_GE(HexDistance(where, beside), 2);
    SetChooserSeed(std::nullopt);
}

} // namespace
