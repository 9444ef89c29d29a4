// The player operations with a recording stand-in for the window layer: who is told what, which
// messages go out in which order, and the edge cases of Commanders, promotion, switching sides
// and assignment on the host and on the callers.

#include "zrk/ModemPlayerRules.h"

#include "src/Ai/Control.h"
#include "tests/src/Scenario/EngineWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the window layer's part as lines: "send 0 d0 1 Host", "box ...", "error ...".
class RecordingHost : public PlayerHost
{
public:
    bool HasSession() const override { return _session; }
    unsigned LocalId() const override { return _session ? _id : 0; }
    bool IsHost() const override { return _host; }
    void Send(unsigned to, const std::string &text) override
    {
        _log.push_back("send " + std::to_string(to) + ' ' + text);
    }
    int LocalSide() const override { return _side; }
    void SetLocalSide(int side) override { _side = side; }
    bool SameSideAsHost() const override { return _same_side; }
    void SetSameSideAsHost(bool same) override { _same_side = same; }
    void MessageBox(const std::string &text, const char *title) override
    {
        EXPECT_STREQ(title, "Multi-Player Message");
        _log.push_back("box " + text);
    }
    void ErrorMessage(const std::string &text) override { _log.push_back("error " + text); }
    bool AskNetworkKey(std::string &key) override
    {
        _log.emplace_back("key dialog");
        key = _typed_key;
        return _key_ok;
    }
    void SetNetworkKey(const std::string &key) override { _key = key; }
    void PlayersChanged() override { ++_lists_shown; }
    void AssignmentsChanged() override { ++_trees_shown; }
    void SetCommanderButtons(bool on) override { _commander_buttons = on; }
    void SetHostButtons(bool on) override { _host_buttons = on; }
    void ShowPlayersDialog() override { _log.emplace_back("dialog"); }
    void CommandedChanged() override { ++_commanded_shown; }
    void LocalSideSwitched() override { _log.emplace_back("switched"); }
    void StartTurnTimer() override { ++_timer_starts; }
    void SetScrollToEnemy(bool on) override { _scroll_to_enemy = on; }

    // Only the messages and boxes, in order; the log starts afresh.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(_log);
        return taken;
    }

    bool _session = true;
    unsigned _id = 1;
    bool _host = true;
    int _side = 0;
    bool _same_side = true;
    std::string _typed_key = "Secret";
    bool _key_ok = true;
    std::string _key;
    std::vector<std::string> _log;
    int _lists_shown = 0;
    int _trees_shown = 0;
    int _commanded_shown = 0;
    int _timer_starts = 0;
    bool _commander_buttons = false;
    bool _host_buttons = false;
    bool _scroll_to_enemy = false;
};

class PlayerRulesTest : public EngineWorld<Control>
{
protected:
    Item *At(const char *path) { return Find(path); }

    std::vector<unsigned> Ids(int side) const
    {
        std::vector<unsigned> ids;
        ListIterator<MultiPlayer> it(_players.Side(side));
        while (const ListNode<MultiPlayer> *node = it.Next())
            ids.push_back(node->_value._id);
        return ids;
    }

    // A host (id 1, Union) with callers 2 and 3 on the Union and 4 on the Confederacy.
    void HostWithPlayers()
    {
        _rules.StartPlayer("Host");
        _rules.AddPlayer("Two", 0, 2);
        _rules.AddPlayer("Three", 0, 3);
        _rules.AddPlayer("Four", 1, 4);
        _host.Take();
    }

    RecordingHost _host;
    MultiPlayers _players;
    PlayerRules _rules{_players, _engine, _host};
};

TEST_F(PlayerRulesTest, TheHostListsHimselfAndTellsEveryNewPlayerToAll)
{
    _rules.StartPlayer("Host");
    EXPECT_TRUE(_host._commander_buttons);
    EXPECT_TRUE(_host._host_buttons);
    EXPECT_TRUE(_host._scroll_to_enemy);
    EXPECT_EQ(_host._timer_starts, 1);
    EXPECT_TRUE(_players.IsCommander(0, 1));
    _rules.AddPlayer("Rebel", 1, 4);
    EXPECT_TRUE(_host._scroll_to_enemy); // one enemy player: his actions are still followed
    _rules.AddPlayer("Rebel Two", 1, 5);
    EXPECT_FALSE(_host._scroll_to_enemy);
    EXPECT_EQ(_host.Take(), (std::vector<std::string>{"send 0 d0 1 Host", "send 0 d1 4 Rebel",
                                                      "send 0 d1 5 Rebel Two"}));

    // A new game starts from empty lists; a caller does not list himself.
    _host._host = false;
    _rules.StartPlayer("Caller");
    EXPECT_TRUE(Ids(0).empty());
    EXPECT_TRUE(Ids(1).empty());
}

TEST_F(PlayerRulesTest, TheFirstCallerOnTheOtherSideCommandsItAndIsAskedTheKey)
{
    _host._host = false;
    _host._id = 7;
    _host._same_side = false;
    _host._side = 1;
    _rules.StartPlayer("Caller");
    _host.Take();
    // The host's entries arrive first, then this caller's own.
    _rules.ReadPlayer({0, 1, "Host"});
    _rules.ReadPlayer({1, 7, "Caller"});
    EXPECT_EQ(_host.Take(), (std::vector<std::string>{"box You are the Commander for your side",
                                                      "key dialog", "send 0 kSecret"}));
    EXPECT_TRUE(_host._commander_buttons);
    EXPECT_EQ(_host._key, "Secret");

    // A later caller on the same side is not asked.
    RecordingHost later = _host;
    later._id = 8;
    later._commander_buttons = false;
    MultiPlayers players = _players;
    PlayerRules rules(players, _engine, later);
    rules.ReadPlayer({1, 8, "Later"});
    EXPECT_TRUE(later.Take().empty());
    EXPECT_FALSE(later._commander_buttons);

    // Cancel sends the empty key; a caller on the host's side is never asked.
    for (bool same_side : {false, true}) {
        SCOPED_TRACE(same_side);
        RecordingHost fresh;
        fresh._host = false;
        fresh._id = 9;
        fresh._same_side = same_side;
        fresh._key_ok = false;
        MultiPlayers empty;
        PlayerRules fresh_rules(empty, _engine, fresh);
        fresh_rules.ReadPlayer({same_side ? 0 : 1, 9, "Nine"});
        const std::vector<std::string> asked = {"box You are the Commander for your side",
                                                "key dialog", "send 0 k"};
        EXPECT_EQ(fresh.Take(), same_side ? std::vector<std::string>() : asked);
    }
}

TEST_F(PlayerRulesTest, AJoinIsTurnedWhenTheHostPlaysTheConfederacyAndTakesTheSessionsId)
{
    struct Case
    {
        int _host_side;
        int _named_side;
        int _listed_side;
    };
    for (const Case c : {Case{0, 0, 0}, Case{0, 1, 1}, Case{1, 0, 1}, Case{1, 1, 0}}) {
        SCOPED_TRACE(c._host_side * 10 + c._named_side);
        RecordingHost host;
        host._side = c._host_side;
        MultiPlayers players;
        PlayerRules rules(players, _engine, host);
        // The text claims id 99; the session says the sender is 5.
        rules.ReadJoin({c._named_side, 99, "Joiner"}, 5);
        EXPECT_EQ(players.SideOf(5), c._listed_side);
        EXPECT_EQ(players.SideOf(99), -1);
        EXPECT_EQ(host.Take(), (std::vector<std::string>{
                                   "send 0 d" + std::to_string(c._listed_side) + " 5 Joiner"}));
    }
    // Only the host acts on a join.
    _host._host = false;
    _rules.ReadJoin({0, 5, "Joiner"}, 5);
    EXPECT_EQ(_players.SideOf(5), -1);
}

TEST_F(PlayerRulesTest, PromotingRowThreeOnTheHostAndOnTheCallersConcerned)
{
    HostWithPlayers();
    _rules.PromoteSelected(0, 0); // the Commander's own row
    EXPECT_TRUE(_host.Take().empty());
    _rules.PromoteSelected(2, 0);
    EXPECT_EQ(Ids(0), (std::vector<unsigned>{3, 1, 2}));
    EXPECT_EQ(_host.Take(), (std::vector<std::string>{"send 0 y3 0"})); // no box on the host

    // On the callers: the one demoted and the one promoted are told.
    struct Case
    {
        unsigned _local;
        std::vector<std::string> _boxes;
        bool _buttons;
    };
    for (const Case &c : {Case{1, {"box You have been demoted from Commander of your side"}, false},
                          Case{3, {"box You have been promoted to Commander of your side"}, true},
                          Case{2, {}, false}}) {
        SCOPED_TRACE(c._local);
        RecordingHost caller;
        caller._host = false;
        caller._id = c._local;
        caller._commander_buttons = c._local == 1;
        MultiPlayers players;
        for (unsigned id : {1U, 2U, 3U})
            players.Add("p", 0, id, _engine._ob);
        PlayerRules rules(players, _engine, caller);
        rules.ReadPromote({3, 0});
        EXPECT_EQ(caller.Take(), c._boxes);
        EXPECT_EQ(caller._commander_buttons, c._buttons);
        EXPECT_TRUE(players.IsCommander(0, 3));
        EXPECT_EQ(players.PositionOf(0, 1), 2);
    }
}

TEST_F(PlayerRulesTest, SwitchingMovesAPlayerButNeverTheHost)
{
    HostWithPlayers();
    _rules.SwitchSelected(0, 0); // the host's own row
    EXPECT_TRUE(_host.Take().empty());
    EXPECT_EQ(Ids(0), (std::vector<unsigned>{1, 2, 3}));
    _rules.SwitchSelected(1, 0);
    EXPECT_EQ(Ids(0), (std::vector<unsigned>{1, 3}));
    EXPECT_EQ(Ids(1), (std::vector<unsigned>{4, 2}));
    EXPECT_EQ(_host.Take(), (std::vector<std::string>{"send 0 d1 2 Two", "send 0 u1 2 Two"}));

    // The switched caller hears of it; the others hear his name.
    RecordingHost caller;
    caller._host = false;
    caller._id = 2;
    caller._same_side = true;
    MultiPlayers players = _players;
    PlayerRules rules(players, _engine, caller);
    rules.ReadSwitch({1, 2, "Two"});
    EXPECT_EQ(caller.Take(), (std::vector<std::string>{
                                 "switched", "box You have been switched to the other side"}));
    EXPECT_EQ(caller._side, 1);
    EXPECT_FALSE(caller._same_side);
    RecordingHost other = caller;
    other._id = 3;
    other._side = 0;
    PlayerRules other_rules(players, _engine, other);
    other_rules.ReadSwitch({1, 2, "<b>Two</b>"});
    EXPECT_EQ(other.Take(),
              (std::vector<std::string>{"box Player '<b>Two</b>' has changed sides"}));
    EXPECT_EQ(other._side, 0);
}

TEST_F(PlayerRulesTest, AssigningRefusesBadSelectionsAndTellsEveryLoserAndWinner)
{
    HostWithPlayers();
    _rules.AssignSelected(-1, 0, At("1.2"));
    _rules.AssignSelected(0, 1, At("2"));
    _rules.AssignSelected(1, 0, At("2"));
    EXPECT_EQ(_host.Take(),
              (std::vector<std::string>{"error No selections have been made for assignment",
                                        "error Cannot make assignments for other side",
                                        "error Cannot make assignments across sides"}));

    _rules.AssignSelected(1, 0, At("1.2"));
    EXPECT_EQ(_host.Take(), (std::vector<std::string>{"send 0 t0 2 1\n1.2"}));
    // Given to the third player, the division leaves the second first.
    _rules.AssignSelected(2, 0, At("1.2"));
    EXPECT_EQ(_host.Take(), (std::vector<std::string>{"send 0 t0 2 0", "send 0 t0 3 1\n1.2"}));
    EXPECT_EQ(_players.ImageOf(At("1.2")), 3);
    EXPECT_TRUE(_rules.CommandsItem(At("1.3"))); // the host keeps the corps
    EXPECT_FALSE(_rules.CommandsItem(At("1.2.2")));

    // Deassigning the division leaves the Commander's corps with him.
    _rules.DeassignSelected(At("1.2"));
    EXPECT_EQ(_host.Take(), (std::vector<std::string>{"send 0 t0 3 0"}));
    EXPECT_TRUE(_rules.CommandsItem(At("1.2.2")));
    _rules.DeassignSelected(At("1.2"));
    EXPECT_TRUE(_host.Take().empty());
}

TEST_F(PlayerRulesTest, AnAssignmentMessageReplacesThePlayersListAndTellsHim)
{
    HostWithPlayers();
    _host._host = false;
    _host._id = 3;
    modem::AssignFields assign{0, 3, {"1.2", "9.9", "1.3.2"}};
    _rules.ReadAssign(assign);
    EXPECT_EQ(_host.Take(),
              (std::vector<std::string>{"dialog", "box Your org assignments have been changed"}));
    EXPECT_EQ(_players.ImageOf(At("1.2")), 3);
    EXPECT_EQ(_players.ImageOf(At("1.3.2")), 3);
    // For another player the lists change quietly; an id in no list changes nothing.
    _rules.ReadAssign({0, 2, {"1.3"}});
    EXPECT_TRUE(_host.Take().empty());
    EXPECT_EQ(_players.ImageOf(At("1.3")), 2);
    _rules.ReadAssign({0, 77, {"1"}});
    EXPECT_EQ(_players.ImageOf(At("1")), 1);
}

TEST_F(PlayerRulesTest, ALeavingCommanderHandsTheSideOn)
{
    HostWithPlayers();
    _host._host = false;
    _host._id = 2;
    _rules.PlayerLeft(3, "Three");
    EXPECT_EQ(_host.Take(), (std::vector<std::string>{"box Player 'Three' has left the game"}));
    const int timers = _host._timer_starts;
    _rules.PlayerLeft(1, "Host");
    EXPECT_EQ(_host.Take(), (std::vector<std::string>{"box Player 'Host' has left the game",
                                                      "box You are the Commander for your side"}));
    EXPECT_EQ(_host._timer_starts, timers + 1);
    EXPECT_TRUE(_host._commander_buttons);
    // His organisations went with him.
    EXPECT_EQ(_players.CommandingPlayer(At("1.2")), MultiPlayers::NoPlayer);
}

TEST_F(PlayerRulesTest, DoneMarksSidesAndThePlayersListForANewcomer)
{
    HostWithPlayers();
    _host._host = false;
    _host._id = 2;
    _rules.ModemPlayerDone();
    EXPECT_EQ(_host.Take(), (std::vector<std::string>{"send 0 j2"}));
    _rules.ReadPlayerDone({4});
    EXPECT_TRUE(_players.Find(0, 2)->IsDone());
    EXPECT_TRUE(_players.Find(1, 4)->IsDone());
    _rules.ClearDoneFlags(0);
    EXPECT_FALSE(_players.Find(0, 2)->IsDone());
    EXPECT_TRUE(_players.Find(1, 4)->IsDone());

    _host._host = true;
    _host._id = 1;
    _rules.SendPlayersTo(4);
    EXPECT_EQ(_host.Take(), (std::vector<std::string>{
                                "send 4 d0 1 Host", "send 4 t0 1 2\n1\n4", "send 4 d0 2 Two",
                                "send 4 t0 2 0", "send 4 d0 3 Three", "send 4 t0 3 0",
                                "send 4 d1 4 Four", "send 4 t1 4 3\n2\n3\n5"}));

    // A side fixed by the file layer swaps the lists and tells the others; without a session
    // only the side changes.
    _rules.SetSide(1);
    EXPECT_EQ(_host._side, 1);
    EXPECT_EQ(Ids(0), (std::vector<unsigned>{4}));
    EXPECT_EQ(_host.Take(), (std::vector<std::string>{"send 0 q"}));
    _rules.SetSide(1);
    EXPECT_TRUE(_host.Take().empty());
    _rules.ReadSwapSide();
    EXPECT_EQ(_host._side, 0);
    EXPECT_EQ(Ids(0), (std::vector<unsigned>{1, 2, 3}));
    _host._session = false;
    _rules.SetSide(1);
    EXPECT_EQ(Ids(0), (std::vector<unsigned>{1, 2, 3}));
    EXPECT_TRUE(_host.Take().empty());
    EXPECT_TRUE(_rules.CommandsItem(At("2"))); // no session: every unit is commanded
}

// The sender checks of network play: host 1 (the Union's Commander), player 2 holding the First
// Division and player 3 holding nothing on the Union; Commander 4 and player 5 on the Confederacy;
// 9 unknown to the lists. The Union is to move unless a case says otherwise.
class SenderChecks : public PlayerRulesTest
{
protected:
    void SetUp() override
    {
        PlayerRulesTest::SetUp();
        HostWithPlayers();
        _rules.AddPlayer("Five", 1, 5);
        ASSERT_TRUE(_players.SetAssignments(0, 2, {At("1.2")}));
        _indiana = &Place("1.2.2.3", 2, 2);
        Place("2.2", 5, 5);
        _engine.SetSide(0);
    }

    // The 19th Indiana's move from (2,2) to (2,3), as its mover's computer sends it.
    modem::MoveFields IndianaMove() const
    {
        modem::MoveFields move;
        move._from = HexCoord(2, 2);
        move._to = HexCoord(2, 3);
        move._to_units._stack.Append(*_indiana);
        return move;
    }

    Counter *_indiana = nullptr;
};

TEST_F(SenderChecks, EachCodeComesOnlyFromWhoMaySendIt)
{
    using modem::Message;
    constexpr auto Accept = SenderVerdict::Accept;
    constexpr auto Aside = SenderVerdict::SetAside;
    constexpr auto Reject = SenderVerdict::Reject;
    struct Case
    {
        Message _message;
        unsigned _sender;
        SenderVerdict _verdict;
        int _side_to_move = 0;
        unsigned _receiver = 1; // the host unless the case says otherwise
    };
    const modem::PlayerFields player{0, 2, "Two"};
    modem::MoveFields rebel_move;
    rebel_move._from = HexCoord(5, 5);
    rebel_move._to = HexCoord(5, 4);
    rebel_move._to_units._stack.Append(_engine._units[5][5].Get(1)->_value);
    modem::MoveFields from_nowhere = IndianaMove();
    from_nowhere._to_units._stack.Append(_engine._units[5][5].Get(1)->_value);
    modem::MoveFields staying = IndianaMove();
    staying._from_units._stack.Append(*_indiana);
    const Case cases[] = {
        // Membership, promotion and the timer are the host's.
        {{'d', player}, 1, Accept},
        {{'d', player}, 2, Reject},
        {{'u', player}, 4, Reject},
        {{'y', modem::PromoteFields{2, 0}}, 2, Reject},
        {{'q', modem::NoFields{}}, 4, Reject},
        {{'A', modem::TimerFields{5}}, 1, Accept},
        {{'A', modem::TimerFields{5}}, 4, Reject},
        // The phase advance and what a new phase brings: the Commander of the side to move; the
        // other side's Commander waits for the advance that makes it his.
        {{'p', modem::NoFields{}}, 1, Accept},
        {{'p', modem::NoFields{}}, 2, Reject},
        {{'p', modem::NoFields{}}, 3, Reject},
        {{'p', modem::NoFields{}}, 4, Aside},
        {{'p', modem::NoFields{}}, 5, Reject},
        {{'p', modem::NoFields{}}, 4, Accept, 1},
        {{'p', modem::NoFields{}}, 1, Aside, 1},
        {{'z', modem::NoFields{}}, 1, Accept},
        {{'z', modem::NoFields{}}, 3, Reject},
        {{'C', modem::WeatherFields{1}}, 2, Reject},
        {{'i', modem::PositionHexFields{1, HexCoord(1, 1)}}, 2, Reject},
        {{'n', modem::CommandReportFields{0, "Report"}}, 1, Accept},
        {{'w', modem::PositionFields{1}}, 1, Accept, 1},
        {{'w', modem::PositionFields{1}}, 2, Reject},
        // Results of actions: a player of the side to move who commands units.
        {{'g', modem::HexContentsFields{}}, 1, Accept},
        {{'g', modem::HexContentsFields{}}, 2, Accept},
        {{'g', modem::HexContentsFields{}}, 3, Reject},
        {{'g', modem::HexContentsFields{}}, 4, Aside},
        {{'g', modem::HexContentsFields{}}, 5, Reject},
        {{'g', modem::HexContentsFields{}}, 9, Reject},
        {{'f', modem::FireFields{}}, 3, Reject},
        {{'v', modem::LossFields{}}, 2, Accept},
        {{'h', modem::HexContentsFields{}}, 1, Accept, 1},
        {{'h', modem::HexContentsFields{}}, 3, Reject},
        {{'B', modem::HexReportFields{}}, 5, Reject},
        // A whole state: the host's at any time, a commanding player's resync of his side's turn.
        {{'s', modem::WholeStateFields{}}, 1, Accept, 1},
        {{'s', modem::WholeStateFields{}}, 2, Accept},
        {{'s', modem::WholeStateFields{}}, 3, Reject},
        {{'s', modem::WholeStateFields{}}, 4, Aside},
        // Moves: the units' own commander, or the side's Commander.
        {{'x', IndianaMove()}, 2, Accept},
        {{'x', IndianaMove()}, 1, Accept},
        {{'x', IndianaMove()}, 3, Reject},
        {{'x', IndianaMove()}, 4, Aside},
        {{'x', rebel_move}, 2, Reject},
        {{'x', rebel_move}, 1, Reject},
        {{'x', rebel_move}, 4, Accept, 1},
        {{'x', from_nowhere}, 2, Reject},
        {{'x', staying}, 2, Reject},
        // Assignments: the host, or the Commander of the side named.
        {{'t', modem::AssignFields{1, 5, {}}}, 4, Accept},
        {{'t', modem::AssignFields{1, 5, {}}}, 5, Reject},
        {{'t', modem::AssignFields{0, 2, {}}}, 1, Accept},
        {{'t', modem::AssignFields{0, 2, {}}}, 4, Reject},
        // Anyone listed: a done mark for himself, a chat line; the key from a caller.
        {{'j', modem::PlayerIdFields{3}}, 3, Accept},
        {{'j', modem::PlayerIdFields{2}}, 3, Reject},
        {{'j', modem::PlayerIdFields{9}}, 9, Reject},
        {{'c', modem::ChatFields{}}, 5, Accept},
        {{'c', modem::ChatFields{}}, 9, Reject},
        {{'k', modem::TextFields{}}, 4, Accept},
        {{'k', modem::TextFields{}}, 1, Reject},
        {{'k', modem::TextFields{}}, 9, Reject},
        {{'m', modem::TextFields{}}, 1, Reject},
        // A join: a newcomer naming himself; on the host never again from a listed player.
        {{'e', modem::PlayerFields{1, 9, "Nine"}}, 9, Accept},
        {{'e', modem::PlayerFields{1, 8, "Nine"}}, 9, Reject},
        {{'e', modem::PlayerFields{1, 3, "Three"}}, 3, Reject},
        {{'e', modem::PlayerFields{1, 3, "Three"}}, 3, Accept, 0, 4},
        {{'E', modem::NoFields{}}, 9, Accept},
        {{'c', modem::ChatFields{}}, 0, Reject},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c._message._code << " from " << c._sender << " at side "
                                        << c._side_to_move << " to " << c._receiver);
        _engine.SetSide(c._side_to_move);
        const SenderCheck check =
            CheckSender(c._message, c._sender, 1, c._receiver, _players, _engine);
        EXPECT_EQ(check._verdict, c._verdict) << check._reason;
        EXPECT_EQ(check._reason.empty(), c._verdict == Accept);
        EXPECT_EQ(check._same_battle,
                  c._verdict == Accept && c._message._code == 's' && c._sender != 1);
    }
}

// A player's word that he has seen a phase end is any listed player's, the host's that a phase
// ends without someone's word the host's alone; neither is taken from a stranger, nor as the
// receiver's own.
TEST_F(SenderChecks, TheWordsOfPhaseEndsComeFromWhomTheTableSays)
{
    struct Case
    {
        char _code;
        unsigned _sender;
        unsigned _receiver;
        bool _taken;
    };
    const Case cases[] = {
        {'P', 1, 2, true},  {'P', 2, 1, true},  {'P', 5, 2, true},  {'P', 9, 1, false},
        {'P', 2, 2, false}, {'P', 0, 1, false}, {'Q', 1, 2, true},  {'Q', 2, 3, false},
        {'Q', 4, 1, false}, {'Q', 9, 2, false}, {'Q', 1, 1, false}, {'p', 1, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, c._code) + " from " + std::to_string(c._sender) + " to " +
                     std::to_string(c._receiver));
        const SenderCheck check = CheckPhaseWord(c._code, c._sender, 1, c._receiver, _players);
        EXPECT_EQ(check._verdict == SenderVerdict::Accept, c._taken) << check._reason;
        EXPECT_EQ(check._reason.empty(), c._taken);
    }
}

TEST_F(SenderChecks, AMoveOfUnitsAnotherPlayerCommandsIsRefusedEvenFromAPlayerWhoCommandsSome)
{
    ASSERT_TRUE(_players.SetAssignments(0, 3, {At("1.3")}));
    const SenderCheck check = CheckSender({'x', IndianaMove()}, 3, 1, 1, _players, _engine);
    EXPECT_EQ(check._verdict, SenderVerdict::Reject);
    EXPECT_EQ(check._reason, "it moves units the sender does not command");
}

// A move of the computer opponent along a path goes out as one text a step, each holding its two
// hexes as the mover's battle stands after the whole move (the first step names its start twice):
// on the receiver the unit leaves in one text and stands again in a later one. Its Commander's
// texts all pass, one after the other; a player's texts that move another's unit so do not.
TEST_F(SenderChecks, ThePathStepsOfAMoveAllPassFromTheCommanderOnly)
{
    const Counter indiana = *_indiana;
    const auto step = [&](HexCoord from, HexCoord to, bool arrives) {
        modem::MoveFields move;
        move._from = from;
        move._to = to;
        if (arrives) move._to_units._stack.Append(indiana);
        return modem::Message{'x', move};
    };
    const modem::Message path[] = {step({2, 2}, {2, 2}, false), step({2, 2}, {2, 3}, false),
                                   step({2, 3}, {2, 4}, true)};
    const auto apply = [&](const modem::Message &message) {
        const auto &move = std::get<modem::MoveFields>(message._fields);
        _engine._units[move._from._x][move._from._y] = move._from_units._stack;
        _engine._units[move._to._x][move._to._y] = move._to_units._stack;
    };
    for (const modem::Message &message : path) {
        const SenderCheck check = CheckSender(message, 1, 1, 1, _players, _engine);
        ASSERT_EQ(check._verdict, SenderVerdict::Accept) << check._reason;
        apply(message);
    }
    EXPECT_EQ(_engine._units[2][4].Count(), 1);

    // The same steps from a player who holds another organisation, each where the receiver stands.
    ASSERT_TRUE(_players.SetAssignments(0, 3, {At("1.3")}));
    _engine._units[2][4].Clear();
    _engine._units[2][2].Append(indiana);
    EXPECT_EQ(CheckSender(path[0], 3, 1, 1, _players, _engine)._verdict, SenderVerdict::Reject);
    apply(path[0]);
    apply(path[1]);
    EXPECT_EQ(CheckSender(path[2], 3, 1, 1, _players, _engine)._verdict, SenderVerdict::Reject);
}

// Every code has its one rule, in code order: the operations and the two words of phase ends.
TEST(SenderRuleTable, HoldsEveryCodeOnce)
{
    std::string codes;
    for (const SenderRule &rule : SenderRules)
        codes += rule._code;
    EXPECT_EQ(codes, "ABCDPQabcdefghijklmnopqrstuvwxyz");
}

} // namespace
