#include "src/Ai/AIMove.h"

#include "common/addons/lib/CountingStreamBuffer.h"
#include "src/Base/Hex.h"
#include "tests/src/Ai/AIMoveFixture.h"
#include "tests/src/Units/UnitsHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

class MoveStep : public MoveWorld
{
protected:
    // A creek across the whole map four rows up, which only the road up from home crosses.
    void CreekWithRoad()
    {
        for (int x = 0; x < Width; ++x)
            _engine->GetHex(x, HomeY - 4).SetFeature(DirectionSet(DirectionAll), LayerCreek);
        for (int y = HomeY; y > HomeY - 6; --y)
            _engine->GetHex(HomeX, y).SetFeature(DirectionSet(DirectionUp), LayerRoad);
    }
};

// Arrived groups are placed first, one per step; a side without orders is then done.
TEST_F(MoveStep, SideWithoutOrdersPlacesItsReinforcementsThenEnds)
{
    Reinforce group;
    group._units.Append(Counter(Find("1.3.2.2")));
    group._units.Append(Counter(Find("1.3.2.1")));
    group._hex = HexCoord(2, 3);
    group._displacement = 0;
    _engine->Reinforcements(0).Append(group);
    EXPECT_EQ(Step(), "Placing reinforcements" + HexText(2, 3) + "\n    2nd Michigan, ...");
    ASSERT_EQ(_hexes.Count(), 1);
    EXPECT_EQ(_hexes.Head()->_value, HexCoord(2, 3));
    EXPECT_EQ(_engine->Reinforcements(0).Count(), 0);
    EXPECT_EQ(_engine->_units[2][3].Count(), 2);
    EXPECT_EQ(Step(), "");
    EXPECT_EQ(_hexes.Count(), 0);
    // The next pass starts again and still finds nothing to do.
    EXPECT_EQ(Step(), "");
}

// A group that cannot be placed stays in the list and the pass goes on.
TEST_F(MoveStep, GroupThatCannotBePlacedIsKept)
{
    Place("2.3", 2, 3);
    Reinforce group;
    group._units.Append(Counter(Find("1.3.2.2")));
    group._hex = HexCoord(2, 3);
    group._displacement = 0;
    _engine->Reinforcements(0).Append(group);
    EXPECT_EQ(Step(), "");
    EXPECT_EQ(_engine->Reinforcements(0).Count(), 1);
}

struct PhaseCase
{
    const char *_name;
    int _type;
    int _hour;
    int _sequence;
    bool _objective_phase;
};

// Only orders that may act now and are not "NO" orders run their objective phase; a creek
// across the way marks the order as crossing when they do.
constexpr PhaseCase PhaseCases[] = {
    {"AttackByDay", OrderAttack, 12, 0, true},
    {"NoOrderByDay", OrderNone, 12, 0, false},
    {"AttackAtNight", OrderAttack, 0, 0, false},
    {"ScriptedAttackAtNight", OrderAttack, 0, 2, true},
};

class ObjectivePhaseWorld : public MoveStep
{
protected:
    // An order of the brigade, its colonel and one regiment at home, the objective beyond the
    // creek; whether its objective phase ran shows in the crossing mark.
    bool ObjectivePhaseRuns(int type, int hour, int sequence)
    {
        CreekWithRoad();
        Place("1.2.2.3", HomeX, HomeY);
        const Counter commander = Place("1.2.2.1", HomeX, HomeY);
        Order order(Find("1.2.2"), type, HomeX, HomeY - 6, HomeX, HomeX, HomeY, HomeY, commander,
                    HomeX, HomeY, 0);
        order._sequence = sequence;
        EXPECT_TRUE(_engine->Orders().AppendOrder(order, 0));
        _engine->FirstOrder();
        SetHour(hour);
        (void)Step();
        return _engine->Orders().Orders(0).Head()->_value.HasCrossingAhead();
    }
};

class ObjectivePhase : public ObjectivePhaseWorld, public ::testing::WithParamInterface<PhaseCase>
{};

TEST_P(ObjectivePhase, RunsOnlyWhenTheOrderMayAct)
{
    const PhaseCase &c = GetParam();
    EXPECT_EQ(ObjectivePhaseRuns(c._type, c._hour, c._sequence), c._objective_phase);
}

// An order that has used its objective-phase actions for the phase only acts in its area.
TEST_F(ObjectivePhaseWorld, OrderActionGuard)
{
    // Two counters of the order: forty actions.
    _engine->SetOrderActions(Find("1.2.2"), 2 * AIMove::MaxOrderActionsPerUnit);
    EXPECT_FALSE(ObjectivePhaseRuns(OrderAttack, NoonHour, 0));
    SetUp();
    _engine->SetOrderActions(Find("1.2.2"), 2 * AIMove::MaxOrderActionsPerUnit - 1);
    EXPECT_TRUE(ObjectivePhaseRuns(OrderAttack, NoonHour, 0));
}

INSTANTIATE_TEST_SUITE_P(MoveStep, ObjectivePhase, ::testing::ValuesIn(PhaseCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST_F(MoveStep, CrossingAheadTest)
{
    Place("1.2.2.3", HomeX, HomeY);
    AddOrder("1.2.2", OrderAttack, HexCoord(HomeX, HomeY - 6));
    Order &order = _engine->Orders().Orders(0).Head()->_value;
    const HexCoord home(HomeX, HomeY);
    const HexCoord target(HomeX, HomeY - 6);
    EXPECT_FALSE(_engine->CrossingAhead(order, home, target, 12)) << "dry ground";
    _engine->SetTerrain(HomeX, HomeY - 2, TerrainWater);
    _engine->SetTerrain(HomeX - 1, HomeY - 2, TerrainWater);
    _engine->SetTerrain(HomeX + 1, HomeY - 2, TerrainWater);
    // The path goes round the water.
    EXPECT_FALSE(_engine->CrossingAhead(order, home, target, 12));
    CreekWithRoad();
    EXPECT_TRUE(_engine->CrossingAhead(order, home, target, 12));
    EXPECT_FALSE(_engine->CrossingAhead(order, home, target, 5)) << "beyond the limit";
    EXPECT_FALSE(_engine->CrossingAhead(order, home, home, 12)) << "already there";
    order._flags |= OrderCrossingAhead;
    EXPECT_FALSE(_engine->CrossingAhead(order, home, target, 12)) << "already marked";
}

TEST_F(MoveStep, InPositionTest)
{
    const int contact = _engine->Data()._contact_distance;
    Order order(Find("1.2.2"), OrderDefend, HomeX, HomeY, HomeX - 2, HomeX + 2, HomeY - 2,
                HomeY + 2, Counter(), -1, -1, 0);
    EXPECT_TRUE(_engine->InPosition(order));
    order._type = OrderAttack;
    EXPECT_FALSE(_engine->InPosition(order)) << "attack";
    order._type = OrderDefendExtreme;
    EXPECT_TRUE(_engine->InPosition(order));
    order._objective = HexCoord(HomeX, HomeY - 3);
    EXPECT_FALSE(_engine->InPosition(order)) << "outside the box";
    // A long box whose centre is more than the contact distance from its end.
    order._box._y_min = HomeY - 2 * contact - 4;
    order._objective = HexCoord(HomeX, order._box._y_min);
    EXPECT_FALSE(_engine->InPosition(order)) << "far from the centre";
    order._objective = HexCoord();
    EXPECT_FALSE(_engine->InPosition(order)) << "no objective";
}

struct SingleOrderCase
{
    const char *_name;
    const char *_item;
};

// An order for one regiment or one leader, far from any enemy, marches its counter toward the
// objective; the step's hexes are its walk from home.
constexpr SingleOrderCase SingleOrderCases[] = {
    {"Regiment", "1.2.2.3"},
    {"Leader", "1.2.2.1"},
};

class SingleOrder : public MoveStep, public ::testing::WithParamInterface<SingleOrderCase>
{};

TEST_P(SingleOrder, MarchesTowardTheObjective)
{
    Place(GetParam()._item, HomeX, HomeY);
    const HexCoord objective(HomeX, HomeY - 8);
    AddOrder(GetParam()._item, OrderAttack, objective);
    const std::string report = Step();
    EXPECT_NE(report, "");
    EXPECT_EQ(_engine->_units[HomeX][HomeY].Count(), 0) << report;
    ASSERT_GT(_hexes.Count(), 1) << report;
    EXPECT_EQ(_hexes.Head()->_value, HexCoord(HomeX, HomeY));
    const HexCoord end = _hexes.Get(0)->_value;
    EXPECT_LT(HexDistance(end, objective), 8);
    EXPECT_EQ(_engine->_units[end._x][end._y].Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(MoveStep, SingleOrder, ::testing::ValuesIn(SingleOrderCases),
                         [](const auto &info) { return std::string(info.param._name); });

// March in column far from the enemy; deploy when held, seen, or fired on.
TEST_F(MoveStep, MarchTest)
{
    Place("1.2.2.3", HomeX, HomeY);
    _engine->SetCursor(HexCoord(HomeX, HomeY));
    Order order(Find("1.2.2"), OrderAttack, HomeX, 0, HomeX, HomeX, HomeY, HomeY, Counter(), -1, -1,
                0);
    PlaceEnemy(14);
    EXPECT_TRUE(_engine->ShouldMarch(order)) << "beyond the stacking range";
    SetUp();
    Counter &unit = Place("1.2.2.3", HomeX, HomeY);
    _engine->SetCursor(HexCoord(HomeX, HomeY));
    PlaceEnemy(8);
    EXPECT_FALSE(_engine->ShouldMarch(order)) << "within the engagement radius";
    _engine->Data()._engagement_radius = 6;
    EXPECT_TRUE(_engine->ShouldMarch(order));
    _engine->_spotted[1][HomeX][HomeY] = 1;
    EXPECT_FALSE(_engine->ShouldMarch(order)) << "seen";
    _engine->_pdata._terrain_flags[TerrainClear] = Move::TerrainLineDisruption;
    EXPECT_TRUE(_engine->ShouldMarch(order)) << "terrain that breaks lines";
    unit.SetFlags(CounterFiredOn);
    EXPECT_FALSE(_engine->ShouldMarch(order)) << "fired on";
    unit.ClearFlags(CounterFiredOn);
    _engine->SetInPosition(true);
    EXPECT_FALSE(_engine->ShouldMarch(order)) << "in position";
    order._flags |= OrderCrossingAhead;
    EXPECT_TRUE(_engine->ShouldMarch(order)) << "crossing ahead";
}

// The sample battle with an order for every formation on the map: the first side attacks the
// hex of the other side's first counter, the second side holds where it stands.
class MoveBattle : public UnitsHome
{
protected:
    // A step bound far above what the sample battle needs: every counter's actions and walks.
    static constexpr int StepBound = 3000;
    static constexpr int Turns = 8;

    void SetUp() override
    {
        UnitsHome::SetUp();
        _engine = std::make_unique<StepEngine>();
        ASSERT_TRUE(_engine->ReadScenarioFile("main.scn")) << Boxes();
        _engine->SetAIMode(0, AI::ModeAutomatic);
        _engine->SetAIMode(1, AI::ModeAutomatic);
        HexCoord enemy[2];
        for (int x = 0; x < _engine->Width(); ++x) {
            for (int y = 0; y < _engine->Height(); ++y) {
                const int side = _engine->HexSide(x, y);
                if ((side == 0 || side == 1) && enemy[1 - side].IsNone())
                    enemy[1 - side] = HexCoord(x, y);
            }
        }
        for (int x = 0; x < _engine->Width(); ++x) {
            for (int y = 0; y < _engine->Height(); ++y) {
                for (auto *n = _engine->_units[x][y].Head(); n != nullptr; n = n->_next) {
                    Item *formation = n->_value.Formation();
                    if (formation == nullptr || _engine->Orders().FindOrder(formation) != nullptr)
                        continue;
                    const int side = formation->_side;
                    const HexCoord goal = side == 0 ? enemy[0] : HexCoord(x, y);
                    Order order(formation, side == 0 ? OrderAttack : OrderDefend, goal._x, goal._y,
                                x, x, y, y, Counter(), -1, -1, 0);
                    ASSERT_TRUE(_engine->Orders().AppendOrder(order, side));
                }
            }
        }
        for (int side = 0; side < 2; ++side) {
            for (auto *n = _engine->Orders().Orders(side).Head(); n != nullptr; n = n->_next)
                _engine->RebuildOrderBox(n->_value, side);
        }
        StartSide(0);
    }

    void StartSide(int side)
    {
        _engine->SetSide(side);
        _engine->SetPhase(0);
        _engine->ResetMovementUsed();
        _engine->ComputeEnemyDistances();
        _engine->FirstOrder();
    }

    std::string Step()
    {
        String text;
        _hexes.Clear();
        return _engine->MoveAI(text, _hexes).Text();
    }

    std::set<HexCoord> HeldBy(int side) const
    {
        std::set<HexCoord> held;
        for (int x = 0; x < _engine->Width(); ++x) {
            for (int y = 0; y < _engine->Height(); ++y) {
                if (_engine->HexSide(x, y) == side) held.insert(HexCoord(x, y));
            }
        }
        return held;
    }

    // Steps until the side is done; the number of steps, or StepBound when it never ends.
    int RunSide(bool check_hexes)
    {
        const int side = _engine->CurrentSide();
        for (int step = 0; step < StepBound; ++step) {
            const std::set<HexCoord> before = HeldBy(side);
            const std::string report = Step();
            if (report.empty()) return step;
            if (check_hexes) CheckHexes(report, before);
        }
        return StepBound;
    }

    // A step's hexes run from where its units stood, one neighbour to the next.
    void CheckHexes(const std::string &report, const std::set<HexCoord> &before)
    {
        SCOPED_TRACE(report);
        ASSERT_GT(_hexes.Count(), 0);
        const HexCoord origin = _hexes.Head()->_value;
        if (report.rfind("Placing reinforcements", 0) != 0) {
            EXPECT_EQ(before.count(origin), 1u) << origin._x << "," << origin._y;
        }
        for (auto *n = _hexes.Head(); n != nullptr && n->_next != nullptr; n = n->_next)
            EXPECT_EQ(HexDistance(n->_value, n->_next->_value), 1);
        ++_checked;
    }

    std::unique_ptr<StepEngine> _engine;
    List<HexCoord> _hexes;
    int _checked = 0;
};

// Over seeded runs of both sides' movement the hex lists are walks from the acting hex, and
// every pass ends.
TEST_F(MoveBattle, StepsReturnWalksFromTheOriginAndEnd)
{
    const int seeds[] = {1, 7, 1863};
    for (const int seed : seeds) {
        SCOPED_TRACE(seed);
        TearDown();
        SetUp();
        SetRandomSeed(seed);
        // Several turns, so that the sides close in and come to blows.
        for (int turn = 1; turn <= Turns; ++turn) {
            for (int side = 0; side < 2; ++side) {
                StartSide(side);
                EXPECT_LT(RunSide(true), StepBound) << turn << " " << side;
            }
        }
    }
    EXPECT_GT(_checked, 0);
}

// Once a side is done, calling again on the unchanged state ends again within the bound.
TEST_F(MoveBattle, RepeatedStepsOnAFixedStateEnd)
{
    SetRandomSeed(3);
    ASSERT_LT(RunSide(false), StepBound);
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_LT(RunSide(false), StepBound) << pass;
}

// A battle saved between two steps reads back with the same march state.
TEST_F(MoveBattle, SavingBetweenStepsKeepsTheMarch)
{
    SetRandomSeed(11);
    int steps = 0;
    while (_engine->Waypoint().IsNone() && steps < StepBound) {
        if (Step().empty()) break;
        ++steps;
    }
    ASSERT_FALSE(_engine->Waypoint().IsNone()) << "no order marched";
    std::ostringstream out;
    ASSERT_TRUE(_engine->Write(out));
    const std::string text = out.str();
    std::istringstream stream(text);
    CountingStreamBuffer counted(stream.rdbuf());
    std::istream in(&counted);
    StepEngine again;
    ASSERT_TRUE(again.Read(in, false)) << Boxes();
    EXPECT_EQ(again.Waypoint(), _engine->Waypoint());
    EXPECT_EQ(again.FollowHex(), _engine->FollowHex());
    EXPECT_EQ(again.FollowState(), _engine->FollowState());
    std::ostringstream back;
    ASSERT_TRUE(again.Write(back));
    EXPECT_EQ(back.str(), text);
    // Reading forgets the actions counted in the phase.
    const Item *item = _engine->_ob.FindItem("1.2.2");
    _engine->SetUnitActions(item, AIMove::MaxUnitActions);
    std::istringstream same(text);
    CountingStreamBuffer same_counted(same.rdbuf());
    std::istream same_in(&same_counted);
    ASSERT_TRUE(_engine->Read(same_in, false));
    EXPECT_EQ(_engine->UnitActionCount(_engine->_ob.FindItem("1.2.2")), 0);
    // A line cut short, a hex off the map or an unknown follow state fails the read.
    const std::string body = text.substr(0, text.rfind('\n', text.size() - 2) + 1);
    const std::string bad_lines[] = {"3 4 -1 -1\n", "3 999 -1 -1 0\n", "3 4 -5 2 0\n",
                                     "3 4 -1 -1 3\n"};
    for (const std::string &bad : bad_lines) {
        std::istringstream bad_stream(body + bad);
        CountingStreamBuffer bad_counted(bad_stream.rdbuf());
        std::istream bad_in(&bad_counted);
        StepEngine broken;
        EXPECT_FALSE(broken.Read(bad_in, false)) << bad;
    }
    std::istringstream good_stream(body + "3 4 -1 -1 2\n");
    CountingStreamBuffer good_counted(good_stream.rdbuf());
    std::istream good_in(&good_counted);
    StepEngine good;
    ASSERT_TRUE(good.Read(good_in, false));
    EXPECT_EQ(good.Waypoint(), HexCoord(3, 4));
    EXPECT_EQ(good.FollowState(), 2);
}

} // namespace
