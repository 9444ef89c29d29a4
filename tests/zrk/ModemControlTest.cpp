// The control questions as tables: local control by mode, side to move, completion and replay
// (and the flag it leaves in the engine's phase), the Commander's control, who commands which
// units in network play, and when the computer conducts the defensive fire of e-mail play.

#include "zrk/ModemControl.h"

#include "src/Ai/AI.h"
#include "src/Ai/Control.h"
#include "tests/src/Scenario/EngineWorld.h"
#include "zrk/ModemPlayers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ModemControl : public EngineWorld<Control>
{
protected:
    // The Union Commander (id 1) holds the corps and the wagon; player 2 the Iron Brigade. The
    // Confederacy has no players.
    void SetUp() override
    {
        EngineWorld<Control>::SetUp();
        if (HasFatalFailure()) return;
        _players.Add("Commander", 0, 1, _engine._ob);
        _players.Add("Second", 0, 2, _engine._ob);
        ASSERT_NE(_players.Assign(1, 0, Find("1.2.2"), 0), nullptr);
    }

    MultiPlayers _players;
};

TEST_F(ModemControl, ModePredicates)
{
    struct Row
    {
        int _mode;
        bool _network;
        bool _local;
        bool _pbem_or_hot_seat;
        bool _holds_state;
    };
    for (const Row r : {Row{0, false, true, false, false}, Row{1, true, false, false, true},
                        Row{2, true, false, false, false}, Row{3, false, false, true, true},
                        Row{4, false, true, false, true}, Row{5, false, false, true, true}}) {
        SCOPED_TRACE(r._mode);
        EXPECT_EQ(IsNetworkMode(r._mode), r._network);
        EXPECT_EQ(IsLocalGame(r._mode), r._local);
        EXPECT_EQ(IsPbemOrHotSeat(r._mode), r._pbem_or_hot_seat);
        EXPECT_EQ(HoldsGameState(r._mode), r._holds_state);
    }
}

TEST_F(ModemControl, LocalControlByModeSideToMoveCompletionAndReplay)
{
    struct Row
    {
        int _mode;
        int _side;
        int _to_move;
        bool _completed;
        bool _replaying;
        bool _control;
    };
    const Row rows[] = {
        {0, 1, 0, false, false, true},  // off: always
        {4, 1, 0, false, false, true},  // recording: always
        {0, 0, 0, false, true, false},  // never during a replay
        {1, 0, 0, false, false, true},  // network: the side to move
        {1, 1, 0, false, false, false}, //
        {2, 1, 1, false, false, true},  //
        {2, 0, 1, false, false, false}, //
        {5, 1, 1, false, false, true},  // hot-seat: the players share the window turn by turn
        {5, 0, 1, false, false, false}, //
        {3, 0, 0, false, false, true},  // e-mail: the side to move while not completed
        {3, 0, 0, true, false, false},  //
        {3, 1, 0, false, false, false}, //
        {1, 0, 0, false, true, false},  //
        {6, 0, 0, false, false, false}, // no such mode
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << r._mode << " side " << r._side << " to move " << r._to_move
                     << " completed " << r._completed << " replay " << r._replaying);
        _engine.SetSide(r._to_move);
        _engine.SetLocalControl(r._control ? 0 : 1);
        ModemState state;
        state._mode = r._mode;
        state._side = r._side;
        state._completed = r._completed;
        state._replaying = r._replaying;
        EXPECT_EQ(HasLocalControl(state, _engine), r._control);
        EXPECT_EQ(_engine.LocalControl(), r._control ? 1 : 0);
    }
}

TEST_F(ModemControl, OnlyTheCommanderHasControlInNetworkPlay)
{
    struct Row
    {
        bool _session;
        unsigned _local_id;
        int _to_move;
        bool _expected;
    };
    for (const Row r : {Row{true, 1, 0, true}, Row{true, 2, 0, false}, Row{true, 1, 1, false},
                        Row{false, 2, 0, true}}) {
        SCOPED_TRACE(r._local_id);
        _engine.SetSide(r._to_move);
        ModemState state;
        state._mode = ModeHost;
        state._session = r._session;
        state._local_id = r._local_id;
        EXPECT_EQ(CommanderHasControl(state, _engine, _players), r._expected);
    }
}

TEST_F(ModemControl, UnitsAreCommandedByAssignmentOnlyInNetworkPlay)
{
    Place("1.2.2.3", 2, 2); // 19th Indiana, Iron Brigade: player 2's
    Place("1.2.3.2", 3, 3); // 6th Wisconsin, Second Brigade: the Commander's
    Place("1.3.2.2", 4, 4); // 2nd Michigan on top, the Commander's
    Place("2.3", 4, 4);     // 8th Georgia below it
    Place("1.2.2.3", 5, 5); // a hex player 2 commands, with a Confederate below
    Place("2.2", 5, 5);
    struct Row
    {
        bool _session;
        unsigned _local_id;
        int _x;
        int _y;
        std::vector<int> _selected;
        bool _hex;
        bool _units;
    };
    // Selections are numbered from 1, as the engine's commands number the hex's units.
    const Row rows[] = {
        {true, 2, 2, 2, {1}, true, true},        // his own brigade
        {true, 2, 3, 3, {1}, false, false},      // the Commander's brigade
        {true, 1, 3, 3, {1}, true, true},        //
        {true, 1, 2, 2, {1}, false, false},      // an assigned brigade leaves the Commander
        {true, 1, 4, 4, {1, 2}, true, true},     // the enemy counter passes with the hex
        {true, 2, 4, 4, {2}, false, false},      // nobody of the hex is his
        {true, 2, 5, 5, {2}, true, true},        // the enemy counter of a hex he commands
        {true, 2, 5, 5, {1, 2, 3}, true, false}, // a position past the stack
        {true, 2, 5, 5, {-1}, true, false},      //
        {true, 2, 5, 5, {0}, true, false},       // 0 names no unit (the list's 0 is its last)
        {true, 1, 6, 6, {}, false, true},        // an empty hex, nothing selected
        {true, 1, 9, 9, {}, false, false},       // off the map
        {false, 7, 3, 3, {1}, true, true},       // no session: everything passes
        {false, 7, 9, 9, {4}, true, true},       //
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "player " << r._local_id << " hex " << r._x << ","
                                        << r._y << " session " << r._session);
        ModemState state;
        state._mode = r._session ? ModeCaller : ModeOff;
        state._session = r._session;
        state._local_id = r._local_id;
        EXPECT_EQ(CommandsHex(state, _players, _engine, r._x, r._y), r._hex);
        EXPECT_EQ(CanCommandUnits(state, _players, _engine, r._selected.data(),
                                  static_cast<int>(r._selected.size()), r._x, r._y),
                  r._units);
    }
    ModemState state;
    state._session = true;
    state._local_id = 2;
    EXPECT_TRUE(CommandsUnit(state, _players, At(2, 2, 1)));
    EXPECT_FALSE(CommandsUnit(state, _players, At(3, 3, 1)));
}

TEST_F(ModemControl, TheComputerConductsTheAbsentSidesDefensiveFireInEmailPlay)
{
    struct Row
    {
        int _mode;
        int _phase;
        int _to_move;
        bool _replaying;
        bool _rule;
        int _ai_mode;
        bool _expected;
    };
    const Row rows[] = {
        {3, DefensiveFirePhase, 1, false, true, AI::ModeManual, true},
        {3, DefensiveFirePhase, 1, false, false, AI::ModeAutomatic, true},
        {3, DefensiveFirePhase, 1, false, false, AI::ModeManual, false}, // neither reason
        {3, DefensiveFirePhase, 0, false, true, AI::ModeManual, false},  // local control
        {3, MovementPhase, 1, false, true, AI::ModeManual, false},       // another phase
        {3, DefensiveFirePhase, 1, true, true, AI::ModeManual, false},   // a replay
        {5, DefensiveFirePhase, 1, false, true, AI::ModeManual, false},  // hot-seat
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r._mode << " phase " << r._phase << " rule "
                                        << r._rule << " ai " << r._ai_mode);
        _engine.SetSide(r._to_move);
        _engine.SetPhase(r._phase);
        _engine._options = r._rule ? OptionPbemDefensiveFire : 0;
        _engine.SetAIMode(r._to_move, r._ai_mode);
        ModemState state;
        state._mode = r._mode;
        state._side = 0;
        state._replaying = r._replaying;
        EXPECT_EQ(PbemActsForRemote(state, _engine), r._expected);
        _engine.SetAIMode(r._to_move, AI::ModeManual);
    }
}

TEST_F(ModemControl, TheModesMenusMarksRefusalsAndTheTitle)
{
    // Each mode checks exactly its own command; 1014 follows the setting alone.
    const int mode_of[] = {ModeHost, ModeCaller, ModeEmail, ModeHotSeat, ModeRecord};
    for (int mode = ModeOff; mode <= ModeHotSeat; ++mode) {
        for (int id = 1000; id <= 1015; ++id) {
            const bool own = id >= 1001 && id <= 1005 && mode_of[id - 1001] == mode;
            EXPECT_EQ(IsModeCommandChecked(id, mode, false), own) << mode << " " << id;
            EXPECT_EQ(IsModeCommandChecked(id, mode, true), own || id == 1014) << mode << " " << id;
        }
    }
    for (int id = 1000; id <= 1015; ++id)
        EXPECT_EQ(IsModeSwitch(id), id >= 1001 && id <= 1005) << id;

    struct Resync
    {
        int _mode;
        int _side;
        int _to_move;
        const char *_refusal;
    };
    for (const Resync r : {Resync{0, 0, 0, "Resync only applies when using modem"},
                           Resync{1, 1, 0, "Resync can only be performed under local control"},
                           Resync{3, 0, 1, "Resync can only be performed under local control"},
                           Resync{1, 0, 0, nullptr}, Resync{4, 0, 0, nullptr}}) {
        const char *refusal = ResyncRefusal(r._mode, r._side, r._to_move);
        if (r._refusal == nullptr)
            EXPECT_EQ(refusal, nullptr) << r._mode;
        else
            EXPECT_STREQ(refusal, r._refusal) << r._mode;
    }

    struct Title
    {
        int _mode;
        int _side;
        bool _completed;
        const char *_suffix;
    };
    for (const Title t :
         {Title{0, 1, false, ""}, Title{4, 1, false, ""}, Title{1, 0, false, " (Local Control)"},
          Title{2, 1, false, " (Remote Control)"}, Title{5, 1, false, " (Remote Control)"},
          Title{3, 0, true, " (Completed)"}, Title{3, 0, false, " (Local Control)"}}) {
        ModemState state;
        state._mode = t._mode;
        state._side = t._side;
        state._completed = t._completed;
        EXPECT_STREQ(TitleSuffix(state, 0), t._suffix) << t._mode << " " << t._side;
    }
}

} // namespace
