// The data check of the shipped battles: every scenario of the game folder starts, its parameter
// data's movement costs are in range, and for each side a column can march from every hex the
// side starts in or arrives at to every objective and to every enemy counter, with the path
// layer's own step costs. A battle that fails here cannot be fought.

#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "src/Base/Counter.h"
#include "tests/GameHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The path layer's step cost of one counter in plain movement (the mode of a single counter's
// search), followed over the whole map.
class MarchCheck : public Control
{
public:
    // Every hex a column like `column` can reach from the hub (forward) or that can reach the
    // hub (backward), by steps the path layer allows; index y * width + x.
    std::vector<char> Reach(HexCoord hub, const Counter &column, bool forward)
    {
        _path_mode = ModeUnit;
        SetupForCounter(column);
        const int width = Width();
        std::vector<char> reached(static_cast<size_t>(width) * Height(), 0);
        std::deque<HexCoord> open{hub};
        reached[static_cast<size_t>(hub._y) * width + hub._x] = 1;
        while (!open.empty()) {
            const HexCoord at = open.front();
            open.pop_front();
            for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
                HexCoord next;
                if (!Neighbour(d, at._x, at._y, next)) continue;
                char &mark = reached[static_cast<size_t>(next._y) * width + next._x];
                if (mark != 0) continue;
                const int cost = forward ? StepCost(at._x, at._y, next._x, next._y)
                                         : StepCost(next._x, next._y, at._x, at._y);
                if (cost == 0) continue;
                mark = 1;
                open.push_back(next);
            }
        }
        return reached;
    }
};

std::string HexText(HexCoord hex)
{
    return std::to_string(hex._x) + "," + std::to_string(hex._y);
}

// The mover classes and the allowance each one spends.
constexpr std::array<const char *, 5> MoverNames = {"line infantry", "column infantry",
                                                    "mounted cavalry", "artillery", "wagon"};
constexpr std::array<int, 5> MoverAllowance = {0, 0, 1, 2, 3};

// Range errors of the movement costs, one line each; empty when the data is sound.
std::string CostErrors(const Pdata &p)
{
    std::ostringstream out;
    auto in_range = [&out](const std::string &what, int value, int high) {
        if (value < 0 || value > high)
            out << what << " is " << value << ", not 0 to " << high << '\n';
    };
    for (size_t m = 0; m < MoverNames.size(); ++m) {
        const std::string mover = MoverNames[m];
        const int allowance = p._allowance[static_cast<size_t>(MoverAllowance[m])];
        int cheapest = allowance + 1;
        for (size_t t = 0; t < p._terrain_cost[m].size(); ++t) {
            const int cost = p._terrain_cost[m][t];
            in_range(mover + " terrain " + std::to_string(t), cost, allowance);
            if (cost > 0) cheapest = std::min(cheapest, cost);
        }
        if (p._terrain_cost[m][TerrainClear] == 0) out << mover << " cannot enter Clear\n";
        for (size_t l = 0; l < p._hexside_cost[m].size(); ++l)
            in_range(mover + " hexside " + std::to_string(l), p._hexside_cost[m][l], allowance);
        in_range(mover + " elevation", p._elevation_cost[m], allowance);
        if (m == MoverLineInfantry) continue;
        // Movers that march at the road rate: 0 there would refuse the step along the road.
        for (const int road : {LayerRoad, LayerPike, LayerRail}) {
            const int cost = p._hexside_cost[m][static_cast<size_t>(road)];
            if (cost < 1 || cost >= cheapest)
                out << mover << " road layer " << road << " costs " << cost
                    << ", not 1 to less than the cheapest terrain (" << cheapest << ")\n";
        }
        if (p._hexside_cost[m][LayerTrail] < 1) out << mover << " cannot follow a trail\n";
    }
    for (size_t arm = 0; arm < 3; ++arm) {
        in_range("facing " + std::to_string(arm), p._facing_cost[arm], p._allowance[arm]);
        in_range("about face " + std::to_string(arm), p._about_face_cost[arm], p._allowance[arm]);
        in_range("formation " + std::to_string(arm), p._formation_cost[arm], p._allowance[arm]);
    }
    const int most = *std::max_element(p._allowance.begin(), p._allowance.end());
    in_range("rear move", p._rear_move, most);
    in_range("breastworks movement", p._breastworks_movement, most);
    in_range("abatis movement", p._abatis_movement, most);
    in_range("trench movement", p._trench_movement, most);
    in_range("skirmisher cost", p._skirmisher_cost, most);
    return out.str();
}

class ShippedBattles : public GameHomeTest
{
protected:
    ShippedBattles()
        : GameHomeTest("shipped-battles")
    {}

    static std::vector<std::string> Scenarios()
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator("Scenarios"))
            if (entry.path().extension() == ".scn") names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every hex a side starts in or arrives at, its first infantry as a column, and the enemy's
    // hexes.
    struct Side
    {
        std::vector<HexCoord> _own;
        std::vector<HexCoord> _enemy;
        Counter _column;
        bool _has_column = false;
    };

    static Side Gather(const Control &engine, int side)
    {
        Side s;
        auto consider = [&](const Counter &counter, HexCoord hex) {
            if (counter._item == nullptr) return;
            if (counter._item->_side != side) {
                s._enemy.push_back(hex);
                return;
            }
            s._own.push_back(hex);
            if (!s._has_column && counter._item->Type() == ItemUnit &&
                counter._item->Arm() == ArmInfantry) {
                s._column = counter;
                s._column._movement_used = 0;
                s._column._flags = CounterColumn;
                s._has_column = true;
            }
        };
        for (int x = 0; x < engine.Width(); ++x)
            for (int y = 0; y < engine.Height(); ++y)
                for (const auto *node = engine._units[x][y].Head(); node != nullptr;
                     node = node->_next)
                    consider(node->_value, HexCoord(x, y));
        for (const auto *entry = engine._scheduled.Head(); entry != nullptr; entry = entry->_next) {
            std::vector<HexCoord> hexes{entry->_value._hex};
            for (const auto *h = entry->_value._hexes.Head(); h != nullptr; h = h->_next)
                hexes.push_back(h->_value._hex);
            for (const auto *unit = entry->_value._units.Head(); unit != nullptr;
                 unit = unit->_next)
                for (const HexCoord &hex : hexes)
                    if (engine.IsOnMap(hex._x, hex._y)) consider(unit->_value, hex);
        }
        return s;
    }
};

} // namespace

TEST_F(ShippedBattles, EveryScenarioCanBeFought)
{
    const std::vector<std::string> names = Scenarios();
    ASSERT_FALSE(names.empty());
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        auto engine = std::make_unique<MarchCheck>();
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {2, 2};
        const bool fogs[2] = {false, false};
        ASSERT_TRUE(engine->New(name.c_str(), report, arrivals, releases, hexes, modes, fogs))
            << _boxes;
        EXPECT_EQ(_boxes, "");
        EXPECT_EQ(CostErrors(engine->_pdata), "");

        std::vector<HexCoord> objectives;
        for (int x = 0; x < engine->Width(); ++x)
            for (int y = 0; y < engine->Height(); ++y)
                if (engine->_objectives[x][y].IsObjective()) objectives.emplace_back(x, y);
        EXPECT_FALSE(objectives.empty());

        const int width = engine->Width();
        auto index = [width](HexCoord hex) { return static_cast<size_t>(hex._y) * width + hex._x; };
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side == 0 ? "Union" : "Confederate");
            const Side s = Gather(*engine, side);
            ASSERT_TRUE(s._has_column) << "the side has no infantry";
            ASSERT_FALSE(s._enemy.empty());
            // Every hex of the side reaches the first, and from there every objective and
            // every enemy is reached: so each of the side's hexes has a way to each of them.
            const HexCoord hub = s._own.front();
            const std::vector<char> to_hub = engine->Reach(hub, s._column, false);
            const std::vector<char> from_hub = engine->Reach(hub, s._column, true);
            int stuck = 0;
            for (const HexCoord &hex : s._own) {
                if (to_hub[index(hex)] == 0 && ++stuck <= 5)
                    ADD_FAILURE() << "no way from " << HexText(hex) << " to " << HexText(hub);
            }
            for (const HexCoord &hex : objectives) {
                if (from_hub[index(hex)] == 0)
                    ADD_FAILURE() << "no way from " << HexText(hub) << " to the objective "
                                  << HexText(hex);
            }
            int unreached = 0;
            for (const HexCoord &hex : s._enemy) {
                if (from_hub[index(hex)] == 0 && ++unreached <= 5)
                    ADD_FAILURE() << "no way from " << HexText(hub) << " to the enemy at "
                                  << HexText(hex);
            }
            EXPECT_EQ(stuck, 0);
            EXPECT_EQ(unreached, 0);
        }
    }
}

// The check refuses what made the shipped battles unplayable: roads that refuse the step, a road
// no cheaper than the open, a cost beyond its mover's allowance.
TEST(ShippedBattleCosts, RefusesCostsOutOfRange)
{
    Pdata sound;
    sound._allowance = {16, 24, 12, 8};
    for (auto &row : sound._terrain_cost)
        row = {0, 2, 0, 4, 4, 6, 2, 2, 4};
    for (auto &row : sound._hexside_cost)
        row = {2, 1, 1, 1, 2, 4, 1, 1, 2, 2};
    ASSERT_EQ(CostErrors(sound), "");

    struct Case
    {
        const char *_name;
        void (*_spoil)(Pdata &);
        const char *_said;
    };
    const Case cases[] = {
        {"RoadRefused", [](Pdata &p) { p._hexside_cost[MoverColumnInfantry][LayerRoad] = 0; },
         "column infantry road layer 1 costs 0"},
        {"RailAsDearAsTheOpen",
         [](Pdata &p) { p._hexside_cost[MoverSupplyWagon][LayerRail] = 2; },
         "wagon road layer 3 costs 2"},
        {"TrailRefused", [](Pdata &p) { p._hexside_cost[MoverArtillery][LayerTrail] = 0; },
         "artillery cannot follow a trail"},
        {"NegativeCost", [](Pdata &p) { p._hexside_cost[MoverLineInfantry][LayerFence] = -1; },
         "line infantry hexside 6 is -1"},
        {"BeyondTheAllowance",
         [](Pdata &p) { p._terrain_cost[MoverArtillery][TerrainForest] = 13; },
         "artillery terrain 3 is 13, not 0 to 12"},
        {"ClearRefused",
         [](Pdata &p) { p._terrain_cost[MoverMountedCavalry][TerrainClear] = 0; },
         "mounted cavalry cannot enter Clear"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._name);
        Pdata spoilt = sound;
        c._spoil(spoilt);
        EXPECT_NE(CostErrors(spoilt).find(c._said), std::string::npos) << CostErrors(spoilt);
    }
}
