#include "zrk/ModemText.h"

#include "src/Base/Counter.h"
#include "tests/zrk/ModemBattle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using modem::Outcome;

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A line of the spotted section: "8 column row side value". Each computer keeps its own.
bool IsSpottedLine(const std::string &line)
{
    std::istringstream in(line);
    int code = 0;
    int values[4] = {};
    std::string rest;
    return (in >> code >> values[0] >> values[1] >> values[2] >> values[3]) && code == 8 &&
           !(in >> rest);
}

// The lines of one battle file that the other lacks, each marked with "<" or ">".
std::vector<std::string> Differences(const std::string &a, const std::string &b)
{
    std::map<std::string, int> count;
    for (const std::string &line : Lines(a))
        if (!IsSpottedLine(line)) ++count[line];
    for (const std::string &line : Lines(b))
        if (!IsSpottedLine(line)) --count[line];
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
    EXPECT_EQ(_view._calls, (std::vector<std::string>{
                                "fireline", "show " + t,
                                "fire " + std::string(shooter._item->_name.Text()) + ' ' + f +
                                    ' ' + t,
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
    EXPECT_EQ(_view._calls, (std::vector<std::string>{"fireline", "explosion " + h,
                                                       "line -1 -1 " + h}));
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

    std::unique_ptr<Control> _mirror;
    modem::Receiver _who;
};

TEST_F(MirrorBattle, Explore)
{
    Control &a = *_engine;
    const modem::Texts texts(a);
    Send(texts.All(0));
    for (auto &d : Apart()) ADD_FAILURE() << "after s: " << d;
    // A move.
    const HexCoord from = HexOfSide(a, 0);
    HexCoord to;
    for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
        HexCoord n;
        if (NeighbourHex(d, from._x, from._y, a.Width(), a.Height(), n) && a._units[n._x][n._y].IsEmpty()) {
            int positions[1] = {1};
            int count = 1;
            String report;
            const String refusal = a.MoveUnits(from._x, from._y, n._x, n._y, positions, count, report);
            if (refusal.IsEmpty()) {
                to = n;
                break;
            }
        }
    }
    ASSERT_FALSE(to.IsNone());
    Send(texts.Move(from, to));
    for (auto &d : Apart()) ADD_FAILURE() << "after move: " << d;
}

} // namespace
