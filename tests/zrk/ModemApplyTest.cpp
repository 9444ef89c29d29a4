#include "src/Base/Counter.h"
#include "tests/zrk/ModemBattle.h"
#include "zrk/ModemText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using modem::Outcome;

// What no message carries, left out of a battle file: the eliminated counters ("13", the list of
// the dead; the messages carry a hex's counters and the loss totals, not that list).
std::string Carried(const std::string &line)
{
    std::istringstream in(line);
    std::string code;
    in >> code;
    return code == "13" ? std::string() : line;
}

// The lines of one battle file that the other lacks, each marked with "<" or ">"; the spotted
// maps are each computer's own, and with `carried` what no message carries is left out too.
std::vector<std::string> Differences(const std::string &a, const std::string &b,
                                     bool carried = true)
{
    std::map<std::string, int> count;
    const auto tally = [&](const std::string &text, int step) {
        for (const std::string &line : TextLines(text)) {
            if (IsSpottedLine(line)) continue;
            const std::string kept = carried ? Carried(line) : line;
            if (!kept.empty()) count[kept] += step;
        }
    };
    tally(a, 1);
    tally(b, -1);
    std::vector<std::string> differences;
    for (const auto &[line, n] : count) {
        if (n != 0) differences.push_back((n > 0 ? "< " : "> ") + line);
    }
    return differences;
}

class ModemApply : public ModemBattle
{
protected:
    modem::Applied Apply(Control &engine, const std::string &text,
                         const modem::Receiver &receiver = modem::Receiver())
    {
        return modem::Applier(engine, _view).Apply(text, receiver);
    }

    RecordingView _view;
};

// ---- the dispatcher's outcomes

TEST_F(ModemApply, EveryCodeEndsInItsOutcome)
{
    const modem::Texts texts(*_engine);
    const HexCoord hex = HexOfSide(*_engine, 0);
    const HexCoord target = HexOfSide(*_engine, 1);
    ASSERT_EQ(_engine->_releases.Count(), 1); // the sample battle's one release
    const struct
    {
        std::string _text;
        Outcome _outcome;
        bool _modified;
    } rows[] = {
        {texts.HexContents(hex).front(), Outcome::Continue, true},
        {texts.HexData(hex).front(), Outcome::Continue, true},
        {texts.HexUpdate(hex).front(), Outcome::Continue, true},
        {texts.Move(hex, target).front(), Outcome::Paced, true},
        {texts.Fire(1, hex, DirectionNone, target).front(), Outcome::Paced, true},
        {"a" + RecordingView::Hex(target), Outcome::Paced, true},
        {"D" + RecordingView::Hex(target), Outcome::Paced, false},
        {"b" + RecordingView::Hex(target) + " 3", Outcome::Continue, true},
        {"i9 3 3", Outcome::Continue, true},
        {"w1", Outcome::Continue, true},
        {texts.Losses().front(), Outcome::Continue, true},
        {texts.Losses().back(), Outcome::Continue, true},
        {"C2", Outcome::Continue, true},
        {texts.All(0).front(), Outcome::Continue, true},
        {"A5", Outcome::Continue, false},
        {"B3 3 Fired", Outcome::Continue, false},
        {"c00hello", Outcome::Continue, false},
        {"d0 2 Ann", Outcome::Continue, false},
        {"e2 0 Ann", Outcome::Continue, false},
        {"j2", Outcome::Continue, false},
        {"kkey", Outcome::Continue, false},
        {"mReport", Outcome::Continue, false},
        {"n0 Orders", Outcome::Continue, false},
        {"p", Outcome::Continue, false},
        {"q", Outcome::Continue, false},
        {"t0 2 0", Outcome::Continue, false},
        {"u1 2 Ann", Outcome::Continue, false},
        {"y1 0", Outcome::Continue, false},
        {"z", Outcome::Continue, false},
        // Characters that carry no operation go on at once, whatever follows them.
        {"E", Outcome::Continue, false},
        {"Zanything", Outcome::Continue, false},
        {"[", Outcome::Continue, false},
        {"", Outcome::Continue, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row._text.substr(0, 20));
        const modem::Applied applied = Apply(*_engine, row._text);
        EXPECT_EQ(applied._outcome, row._outcome) << applied._error;
        EXPECT_EQ(applied._modified, row._modified);
        EXPECT_EQ(applied._advance, row._text == "p");
        EXPECT_EQ(applied._startup, !row._text.empty() && row._text.front() == 's');
    }
}

TEST_F(ModemApply, AMissingArrivalRefusesButAMissingReleaseDoesNot)
{
    const int side = _engine->CurrentSide();
    while (_engine->_arrived[side].Count() < 3)
        _engine->_arrived[side].Append(Reinforce());
    while (_engine->_releases.Count() < 3)
        _engine->_releases.Append(Release());
    const std::string before = BattleText(*_engine);
    const modem::Applied arrival = Apply(*_engine, "r5");
    EXPECT_EQ(arrival._outcome, Outcome::Reject);
    EXPECT_NE(arrival._error.find("position 5"), std::string::npos) << arrival._error;
    EXPECT_EQ(BattleText(*_engine), before);
    EXPECT_EQ(Apply(*_engine, "w5")._outcome, Outcome::Continue);
    EXPECT_EQ(_engine->_releases.Count(), 3);
    EXPECT_EQ(Apply(*_engine, "r0")._outcome, Outcome::Continue);
    EXPECT_EQ(_engine->_arrived[side].Count(), 2);
    EXPECT_EQ(Apply(*_engine, "w2")._outcome, Outcome::Continue);
    EXPECT_EQ(_engine->_releases.Count(), 2);
}

TEST_F(ModemApply, AShotIsShownThenItsFireHexesAreCleared)
{
    const HexCoord from = HexOfSide(*_engine, 0);
    const HexCoord to = HexOfSide(*_engine, 1);
    const Counter &shooter = _engine->_units[from._x][from._y].Head()->_value;
    const std::string text = modem::Texts(*_engine).Fire(1, from, DirectionDown, to).front();
    modem::Receiver remote;
    remote._side = 1; // the shot is the opponent's: the map scrolls to its target
    ASSERT_EQ(Apply(*_engine, text, remote)._outcome, Outcome::Paced);
    const std::string f = RecordingView::Hex(from);
    const std::string t = RecordingView::Hex(to);
    EXPECT_EQ(_view._calls,
              (std::vector<std::string>{"fireline", "show " + t,
                                        "fire " + std::string(shooter._item->_name.Text()) + ' ' +
                                            f + ' ' + t,
                                        "line " + f + ' ' + t}));
    EXPECT_EQ(_engine->_fire_from, HexCoord(-1, -1));
    EXPECT_EQ(_engine->_fire_to, HexCoord(-1, -1));
    EXPECT_EQ(_engine->_fire_to_direction, DirectionSet(DirectionDown));
    // A path that names no item only drops the sound and animation.
    _view._calls.clear();
    EXPECT_EQ(Apply(*_engine, "f0 64 64 " + f + " 64 " + t)._outcome, Outcome::Paced);
    EXPECT_EQ(_view._calls, (std::vector<std::string>{"fireline", "line " + f + ' ' + t}));
}

TEST_F(ModemApply, AnExplosionAndAMeleeAreShownAtTheirHex)
{
    const HexCoord hex = HexOfSide(*_engine, 1);
    const std::string h = RecordingView::Hex(hex);
    _engine->_fire_from = HexCoord(1, 1);
    _engine->_fire_to = hex;
    ASSERT_EQ(Apply(*_engine, "D" + h)._outcome, Outcome::Paced);
    // The local player's own side moves: nothing scrolls.
    EXPECT_EQ(_view._calls,
              (std::vector<std::string>{"fireline", "explosion " + h, "line -1 -1 " + h}));
    EXPECT_EQ(_engine->_fire_from, HexCoord(-1, -1));
    EXPECT_EQ(_engine->_fire_to, HexCoord(-1, -1));
    _view._calls.clear();
    const int watcher = 1 - _engine->CurrentSide();
    _engine->_spotted[watcher][hex._x][hex._y] = 0;
    modem::Receiver remote;
    remote._side = watcher;
    ASSERT_EQ(Apply(*_engine, "a" + h, remote)._outcome, Outcome::Paced);
    EXPECT_EQ(_view._calls, (std::vector<std::string>{"show " + h, "melee " + h}));
    EXPECT_EQ(_engine->_spotted[watcher][hex._x][hex._y], 1);
}

TEST_F(ModemApply, ObjectiveValuesChangeAndShowUnlessHidden)
{
    const HexCoord hex(3, 4);
    Objective &objective = _engine->_objectives[hex._x][hex._y];
    objective._owner = 1;
    objective._value = {8, 8};
    EXPECT_EQ(Apply(*_engine, "b3 4 -6")._outcome, Outcome::Continue);
    EXPECT_EQ(objective._value, (std::array<int, 2>{-6, -6}));
    EXPECT_EQ(_view._calls, std::vector<std::string>{"objective 3 4"});
    _view._calls.clear();
    _engine->SetFogOfWar(1, true);
    EXPECT_EQ(Apply(*_engine, "b3 4 -2")._outcome, Outcome::Continue);
    EXPECT_EQ(objective._value[1], -2);
    EXPECT_TRUE(_view._calls.empty());
}

TEST_F(ModemApply, HiddenHexesAreNeitherRedrawnNorShown)
{
    const int mover = _engine->CurrentSide();
    const int other = 1 - mover;
    const HexCoord own = HexOfSide(*_engine, mover);
    const HexCoord empty(0, 0);
    ASSERT_TRUE(_engine->_units[0][0].IsEmpty());
    modem::Applier applier(*_engine, _view);
    modem::Receiver watcher;
    watcher._side = other;
    EXPECT_TRUE(applier.IsHexSpotted(empty));
    EXPECT_TRUE(applier.ShouldShowAction(own, watcher));
    _engine->SetFogOfWar(mover, true);
    _engine->_spotted[other][0][0] = 0;
    _engine->_spotted[other][own._x][own._y] = 0;
    EXPECT_FALSE(applier.IsHexSpotted(empty));
    EXPECT_FALSE(applier.IsHexSpotted(own));
    EXPECT_FALSE(applier.ShouldShowAction(own, watcher));
    _engine->_spotted[other][own._x][own._y] = 2;
    EXPECT_TRUE(applier.IsHexSpotted(own));
    EXPECT_TRUE(applier.ShouldShowAction(own, watcher));
    // The mover's own computer scrolls only in a replay, and never with the setting off.
    modem::Receiver mover_side;
    mover_side._side = mover;
    EXPECT_FALSE(applier.ShouldShowAction(own, mover_side));
    mover_side._in_replay = true;
    EXPECT_TRUE(applier.ShouldShowAction(own, mover_side));
    mover_side._scroll_to_enemy = false;
    EXPECT_FALSE(applier.ShouldShowAction(own, mover_side));
    // A hex of the other side is always spotted.
    const HexCoord theirs = HexOfSide(*_engine, other);
    _engine->_spotted[other][theirs._x][theirs._y] = 0;
    EXPECT_TRUE(applier.IsHexSpotted(theirs));
    // A hidden hex's contents change without being drawn.
    const std::string text = modem::Texts(*_engine).HexContents(empty).front();
    EXPECT_EQ(Apply(*_engine, text, watcher)._outcome, Outcome::Continue);
    EXPECT_TRUE(_view._calls.empty());
    EXPECT_EQ(Apply(*_engine, "h0 0 0 0 0 -1 0 0 0 64 64 0 0", watcher)._outcome,
              Outcome::Continue);
    EXPECT_EQ(_view._calls, std::vector<std::string>{"refresh 0 0"});
}

// ---- the whole state

TEST_F(ModemApply, WholeStateSetsTheSideFromTheHost)
{
    const std::string state = modem::Texts(*_engine).All(0).front();
    const struct
    {
        const char *_name;
        bool _same_side_as_host;
        int _side_before;
        int _side;
        bool _swap;
    } rows[] = {
        {"same-side caller keeps 0", true, 0, 0, false},
        {"other caller becomes 1", false, 0, 1, true},
        {"other caller already on 1", false, 1, 1, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row._name);
        Control receiver;
        modem::Receiver who;
        who._same_side_as_host = row._same_side_as_host;
        who._side = row._side_before;
        const modem::Applied applied = Apply(receiver, state, who);
        ASSERT_EQ(applied._outcome, Outcome::Continue) << applied._error;
        EXPECT_EQ(applied._side, row._side);
        EXPECT_EQ(applied._swap_lists, row._swap);
        EXPECT_TRUE(applied._startup);
        EXPECT_TRUE(Differences(BattleText(receiver), BattleText(*_engine)).empty());
    }
}

TEST_F(ModemApply, WholeStateShowsTheReceiverItsOwnSide)
{
    // The host plays 0 hidden from 1; a caller on the other side sees its own side, and the
    // host's side hidden from it.
    _engine->SetFogOfWar(0, false);
    _engine->SetFogOfWar(1, true);
    const std::string state = modem::Texts(*_engine).All(0).front();
    Control caller;
    modem::Receiver other;
    ASSERT_EQ(Apply(caller, state, other)._side, 1);
    EXPECT_FALSE(caller.HasFogOfWar(1));
    EXPECT_TRUE(caller.HasFogOfWar(0));
    Control same;
    modem::Receiver alike;
    alike._same_side_as_host = true;
    ASSERT_EQ(Apply(same, state, alike)._side, 0);
    EXPECT_FALSE(same.HasFogOfWar(0));
    EXPECT_TRUE(same.HasFogOfWar(1));
    // A replayed whole state hands no side to the computer opponent.
    _engine->SetAutomatic(1, false);
    Control replay;
    modem::Receiver replaying;
    replaying._in_replay = true;
    replaying._same_side_as_host = true;
    ASSERT_EQ(Apply(replay, modem::Texts(*_engine).All(0).front(), replaying)._outcome,
              Outcome::Continue);
    EXPECT_EQ(replay.SideAIMode(0), 0);
    EXPECT_EQ(replay.SideAIMode(1), 0);
}

TEST_F(ModemApply, AWholeStateThatDoesNotReadLeavesTheBattle)
{
    const std::string before = BattleText(*_engine);
    std::string state = modem::Texts(*_engine).All(0).front();
    state.resize(state.size() / 2);
    const modem::Applied applied = Apply(*_engine, state);
    EXPECT_EQ(applied._outcome, Outcome::Reject);
    EXPECT_FALSE(applied._startup);
    EXPECT_EQ(applied._side, -1);
    EXPECT_EQ(BattleText(*_engine), before);
    EXPECT_FALSE(_read_error);
}

TEST_F(ModemApply, ASwitchMovesTheFogOnlyForTheLocalPlayer)
{
    _engine->SetFogOfWar(0, false);
    _engine->SetFogOfWar(1, true);
    modem::Receiver local;
    local._local_id = 5;
    modem::Applied other = Apply(*_engine, "u1 6 Bob", local);
    EXPECT_FALSE(other._switched);
    EXPECT_TRUE(_engine->HasFogOfWar(1));
    // Player 5 now plays side 0's opponent: his new side is seen, side 0 hidden.
    modem::Applied mine = Apply(*_engine, "u0 5 Ann", local);
    EXPECT_TRUE(mine._switched);
    EXPECT_FALSE(_engine->HasFogOfWar(0));
    EXPECT_FALSE(_engine->HasFogOfWar(1));
    _engine->SetFogOfWar(1, true);
    Apply(*_engine, "u1 5 Ann", local);
    EXPECT_TRUE(_engine->HasFogOfWar(0));
    EXPECT_FALSE(_engine->HasFogOfWar(1));
}

// ---- a second engine kept in step by the messages alone

class MirrorBattle : public ModemApply
{
protected:
    void SetUp() override
    {
        ModemApply::SetUp();
        if (HasFatalFailure()) return;
        SetRandomSeed(1863);
        SetRandomSeed(1863, true);
        _mirror = std::make_unique<Control>();
        _who._same_side_as_host = true;
    }

    void TearDown() override
    {
        _mirror.reset();
        ModemApply::TearDown();
    }

    // Every text applied to the mirror as the receiving window would; an advance runs the end of
    // the phase as the phase layer does.
    void Send(const std::vector<std::string> &texts)
    {
        for (const std::string &text : texts) {
            const modem::Applied applied = Apply(*_mirror, text, _who);
            ASSERT_NE(applied._outcome, Outcome::Reject) << text.substr(0, 60) << applied._error;
            if (applied._advance) {
                if (_mirror->PhaseEndRecordsSides()) _mirror->SetSides();
                ASSERT_TRUE(_mirror->NextPhase());
            }
        }
    }

    std::vector<std::string> Apart() const
    {
        return Differences(BattleText(*_engine), BattleText(*_mirror));
    }

    // Ends the phase and starts the next one on the sender, telling the mirror what the phase
    // layer tells the other computers; counts the groups that arrived.
    void AdvancePhase(const modem::Texts &texts, int &arrived)
    {
        Control &a = *_engine;
        Send(modem::Texts::Advance());
        if (a.PhaseEndRecordsSides()) a.SetSides();
        ASSERT_TRUE(a.NextPhase());
        List<HexCoord> changed;
        List<HexCoord> routs;
        List<Arrival> arrivals;
        List<int> releases;
        const String text = a.NewPhase(changed, routs, arrivals, releases);
        arrived += arrivals.Count();
        Send(texts.PhaseStart(changed, arrivals, releases));
        if (!text.IsEmpty()) Send(modem::Texts::CommandReport(0, text.Text()));
    }

    std::unique_ptr<Control> _mirror;
    modem::Receiver _who;
};

TEST_F(MirrorBattle, ArrivalRollsGrowTheChancesAlikeOnEveryComputer)
{
    Control &a = *_engine;
    const modem::Texts texts(a);
    // Every group is due now: the first sure to come, the others sure to fail their roll at
    // their side's movement phase (a roll is never below 1), so that their chance grows.
    int groups = 0;
    for (auto *n = a._scheduled.Head(); n != nullptr; n = n->_next, ++groups) {
        Scheduled &entry = n->_value;
        entry._date = a.GetDate();
        entry._chance = groups == 0 ? 100 : 0;
        entry._bonus = 0;
    }
    ASSERT_GE(groups, 2);
    Send(texts.All(0));
    ASSERT_EQ(Apart(), std::vector<std::string>());
    const auto bonuses = [](const Control &engine) {
        std::vector<int> all;
        for (auto *n = engine._scheduled.Head(); n != nullptr; n = n->_next)
            all.push_back(n->_value._bonus);
        return all;
    };
    const std::vector<int> before = bonuses(a);

    // Through both sides' next movement phases, as the phase layer tells the other computers.
    int arrived = 0;
    do {
        AdvancePhase(texts, arrived);
        if (HasFatalFailure()) return;
    } while (a.CurrentSide() != 0 || a.CurrentPhase() != MovementPhase);

    EXPECT_EQ(arrived, 1);
    const std::vector<int> after = bonuses(a);
    EXPECT_NE(after, before) << "no chance grew";
    EXPECT_EQ(bonuses(*_mirror), after);
    EXPECT_EQ(Apart(), std::vector<std::string>());
}

// An infantry counter of the side (of the formation, when one is given) taken off the map, for
// placing by hand.
Counter TakeInfantry(Control &a, int side, const Item *formation = nullptr)
{
    for (int x = 0; x < a.Width(); ++x) {
        for (int y = 0; y < a.Height(); ++y) {
            for (auto *n = a._units[x][y].Head(); n != nullptr; n = n->_next) {
                const Item *item = n->_value._item;
                if (item->_side == side && item->Type() == ItemUnit && item->Arm() == ArmInfantry &&
                    (formation == nullptr || n->_value.Formation() == formation)) {
                    const Counter counter = n->_value;
                    a._units[x][y].Remove(n);
                    return counter;
                }
            }
        }
    }
    return Counter();
}

TEST_F(MirrorBattle, MessagesAloneKeepASecondEngineInStep)
{
    Control &a = *_engine;
    const modem::Texts texts(a);
    std::string last = BattleText(a);
    // Every step changes the sender's battle, and leaves the mirror's the same but for what the
    // messages cannot carry.
    const auto report = [&](const char *step) {
        const std::string now = BattleText(a);
        EXPECT_NE(now, last) << step << " changed nothing";
        last = now;
        for (const std::string &d : Apart())
            ADD_FAILURE() << step << ": " << d;
    };
    // The set-up: a union infantry next to the first rebel hex, a union arrival waiting.
    const HexCoord rebel = HexOfSide(a, 1);
    HexCoord next;
    ASSERT_TRUE(NeighbourHex(DirectionUpLeft, rebel._x, rebel._y, a.Width(), a.Height(), next));
    ASSERT_TRUE(a._units[next._x][next._y].IsEmpty());
    // Two union infantry of one brigade in column, one behind the other, with room ahead.
    Counter marchers[2] = {TakeInfantry(a, 0), Counter()};
    ASSERT_NE(marchers[0]._item, nullptr);
    marchers[1] = TakeInfantry(a, 0, marchers[0].Formation());
    ASSERT_NE(marchers[1]._item, nullptr);
    for (Counter &marcher : marchers) {
        marcher.ClearFlags(CounterFixed);
        marcher.SetFlags(CounterColumn);
        marcher._facing = DirectionUp;
        marcher._position = DirectionUp;
    }
    const auto passable = [&a](const Counter &c, int x1, int y1, int x2, int y2) {
        return a.MoveCost(c, x1, y1, x2, y2, 1, false, a.BridgeLoad(c)) != 0;
    };
    HexCoord head;
    HexCoord tail;
    HexCoord ahead;
    for (int x = 1; x < 8 && head.IsNone(); ++x) {
        for (int y = 1; y + 1 < a.Height() && head.IsNone(); ++y) {
            if (a._units[x][y].IsEmpty() && a._units[x][y - 1].IsEmpty() &&
                a._units[x][y + 1].IsEmpty() && passable(marchers[0], x, y, x, y - 1) &&
                passable(marchers[1], x, y + 1, x, y)) {
                head = HexCoord(x, y);
                tail = HexCoord(x, y + 1);
                ahead = HexCoord(x, y - 1);
            }
        }
    }
    ASSERT_FALSE(head.IsNone());
    // Every counter is taken off before any is placed, so none is taken twice.
    Counter attacker = TakeInfantry(a, 0);
    ASSERT_NE(attacker._item, nullptr);
    a.AddUnit(marchers[0], head._x, head._y);
    a.AddUnit(marchers[1], tail._x, tail._y);
    DirectionSet facing;
    facing.FromNeighbour(next._x, next._y, rebel._x, rebel._y);
    attacker._facing = facing;
    attacker._position = facing;
    attacker.ClearFlags(CounterFixed);
    a.AddUnit(attacker, next._x, next._y);
    for (auto *n = a._scheduled.Head(); n != nullptr; n = n->_next) {
        if (n->_value.Side() == 0) {
            a.ArriveScheduled(n, -1, -1);
            break;
        }
    }
    ASSERT_EQ(a.Reinforcements(0).Count(), 1);
    Send(texts.All(0));
    EXPECT_EQ(Differences(BattleText(a), BattleText(*_mirror)), std::vector<std::string>());

    // A move, of a stack the set-up left alone.
    HexCoord from;
    for (int x = a.Width() - 1; x >= 0 && from.IsNone(); --x) {
        for (int y = 0; y < a.Height() && from.IsNone(); ++y) {
            const HexCoord hex(x, y);
            if (!a._units[x][y].IsEmpty() && a.HexSide(x, y) == 0 && hex != next && hex != head &&
                hex != tail)
                from = hex;
        }
    }
    ASSERT_FALSE(from.IsNone());
    const HexCoord to = MoveToFreeNeighbour(a, from);
    ASSERT_FALSE(to.IsNone());
    Send(texts.Move(from, to));
    report("move");

    // A column move: the head steps ahead, the tail follows into its hex.
    {
        String text;
        String captures;
        int positions[1] = {1};
        a.StartColumnMove(text, head._x, head._y, ahead._x, ahead._y, positions, 1, captures);
        ASSERT_TRUE(text.IsEmpty()) << text.Text();
        Send(texts.Move(head, ahead));
        int steps = 0;
        for (;;) {
            HexCoord step_from;
            HexCoord step_to;
            a.NextColumnStep(text, step_from, step_to, captures);
            if (!text.IsEmpty() || step_from.IsNone()) break;
            Send(texts.Move(step_from, step_to));
            ++steps;
        }
        EXPECT_EQ(steps, 1) << text.Text();
        EXPECT_FALSE(a._units[head._x][head._y].IsEmpty());
        EXPECT_TRUE(a._units[tail._x][tail._y].IsEmpty());
        report("column move");
    }

    // A shot.
    {
        int units[1] = {1};
        ASSERT_STREQ(a.CheckFire(next, rebel, units, 1).Text(), "");
        String ammo;
        const String result = a.Fire(next, rebel, units, 1, 1, ammo);
        EXPECT_NE(result.Str().find("Loss of"), std::string::npos) << result.Text();
        Send(texts.Fire(1, next, a._fire_to_direction, rebel));
        report("shot");
    }

    // A placed reinforcement.
    {
        List<HexCoord> hexes;
        const Reinforce group = a.Reinforcements(0).Get(1)->_value;
        ASSERT_STREQ(a.PlaceReinforcementCommand(group, hexes).Text(), "");
        Send(texts.PlaceArrival(1, group._hex));
        Send(texts.HexList(hexes));
        a.Reinforcements(0).Remove(a.Reinforcements(0).Get(1));
        report("placed reinforcement");
    }

    // An explosion.
    {
        const HexCoord hex = to;
        HexStack::Node *node = a._units[hex._x][hex._y].Head();
        ASSERT_NE(node, nullptr);
        const Counter lost = node->_value;
        a.RemoveToDead(hex._x, hex._y, node);
        a.AddLosses(lost._item, hex._x, hex._y, lost._strength, false, true);
        Send(texts.Explosion(hex));
        report("explosion");
        // The eliminated counter joins the sender's list of the dead, which no message carries.
        EXPECT_EQ(Differences(BattleText(a), BattleText(*_mirror), false).size(), 1u);
    }

    int arrived = 0;
    const auto advance = [&](const char *step) {
        AdvancePhase(texts, arrived);
        report(step);
    };
    advance("new phase");
    // A melee.
    {
        ASSERT_EQ(a.CurrentPhase(), MeleePhase);
        ASSERT_STREQ(a.BeginMeleeCommand(rebel._x, rebel._y).Text(), "");
        int positions[1] = {1};
        ASSERT_STREQ(a.AddToMeleeCommand(next._x, next._y, positions, 1).Text(), "");
        const String result = a.ResolveMelee();
        EXPECT_NE(result.Str().find("Attack force"), std::string::npos) << result.Text();
        Send(texts.Melee(rebel));
        report("melee");
    }
    // Four more turns: rally, rest, command, weather and a scheduled arrival ('i').
    for (int i = 0; i < 16; ++i)
        advance("later phase");
    EXPECT_GT(arrived, 0);
}

TEST_F(MirrorBattle, ThePhaseStartsLossesReachTheOtherComputers)
{
    Control &a = *_engine;
    const modem::Texts texts(a);
    // Every combat unit of the side not moving now has routed and owes a morale check: at its
    // next movement phase's start the rout check leaves stragglers behind, counted as lost.
    const int side = 1 - a.CurrentSide();
    int routed = 0;
    for (int x = 0; x < a.Width(); ++x) {
        for (int y = 0; y < a.Height(); ++y) {
            for (auto *n = a._units[x][y].Head(); n != nullptr; n = n->_next) {
                Counter &c = n->_value;
                if (c._item == nullptr || c._item->_side != side || c._item->Type() != ItemUnit ||
                    c._item->Arm() != ArmInfantry)
                    continue;
                c.Rout();
                c.SetFlags(CounterMoraleCheckPending | CounterOffFront | CounterLowAmmo);
                ++routed;
            }
        }
    }
    ASSERT_GT(routed, 0);
    Send(texts.All(0));
    ASSERT_EQ(Apart(), std::vector<std::string>());
    const std::array<int, 2> before = a._lost_infantry;

    // Phase by phase, as the phase layer tells the other computers, to that movement phase.
    int arrived = 0;
    do {
        AdvancePhase(texts, arrived);
        if (HasFatalFailure()) return;
        for (const std::string &d : Apart())
            ADD_FAILURE() << "side " << a.CurrentSide() << " phase " << a.CurrentPhase() << ": "
                          << d;
    } while (a.CurrentSide() != side || a.CurrentPhase() != MovementPhase);

    ASSERT_GT(a._lost_infantry[side], before[side]) << "no straggler was lost";
    EXPECT_EQ(_mirror->_lost_infantry, a._lost_infantry);
}

} // namespace
