// The turn services of the multi-player layer: level names and bids over the engine, the phase
// an accepted bid leaves (the engine's next advance ends the battle), the turn timer's steps, the
// chat lines, the e-mail turn's check-then-commit and the replay question's outcomes.

#include "zrk/ModemTurn.h"

#include "src/Base/Date.h"
#include "src/Base/Misc.h"
#include "src/Base/Phase.h"
#include "src/Base/Side.h"
#include "src/Scenario/Scenario.h"
#include "tests/zrk/ModemBattle.h"
#include "zrk/ModemFile.h"
#include "zrk/ModemText.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The battle's turn (the movement layer's Turn hides the phase's).
int TurnOf(const Phase &phase)
{
    return phase.Turn();
}

using modem::ReplayAction;
using modem::ReplayAnswer;

// ---- levels and bids

TEST(ModemTurn, LevelNamesOfBothSides)
{
    struct Row
    {
        int _side;
        int _level;
        const char *_name;
    };
    const Row rows[] = {
        {0, 0, "Union Major Defeat"},
        {0, 1, "Union Minor Defeat"},
        {0, 2, "Draw"},
        {0, 3, "Union Minor Victory"},
        {0, 4, "Union Major Victory"},
        {1, 0, "Confederate Major Defeat"},
        {1, 1, "Confederate Minor Defeat"},
        {1, 2, "Draw"},
        {1, 3, "Confederate Minor Victory"},
        {1, 4, "Confederate Major Victory"},
        // Outside 0 to 4 only the side word and the blank.
        {0, -1, "Union "},
        {0, 5, "Union "},
        {1, -1, "Confederate "},
        {1, 99, "Confederate "},
    };
    // Levels run from 0, a major defeat, to 4, a major victory, seen from the given side. Level 2
    // has the same name for both sides, and a level outside the range must yield the bare side
    // word rather than read past a table.
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row._side) + " " + std::to_string(row._level));
        EXPECT_EQ(modem::VictoryLevelName(row._side, row._level), row._name);
    }
    const std::vector<std::string> rebel = modem::BidChoices(1);
    // This has to be an ASSERT, because the lines below index the list up to 5 and a shorter one
    // would be read out of bounds.
    ASSERT_EQ(rebel.size(), 6U);
    EXPECT_EQ(rebel[0], "No Bid");
    // A choice's index is its level plus one, since "No Bid" takes index 0. Level 3, for example,
    // sits at index 4 as "Confederate Minor Victory".
    for (int level = 0; level < 5; ++level)
        EXPECT_EQ(rebel[static_cast<size_t>(level) + 1], modem::VictoryLevelName(1, level));
}

TEST(ModemTurn, CampaignResultIsForTheUnion)
{
    // The result is always the Union's level. With the Union first it is the level itself. With
    // the Confederate first it is mirrored as 4 minus the level, so 3 gives 1, 0 gives 4 and the
    // draw at 2 stays 2. Levels -1 and 5 hand back the third argument.
    struct Row
    {
        int _first_side;
        int _level;
        int _result;
    };
    // The result before is 7, so that "unchanged" shows.
    const Row rows[] = {{0, 0, 0}, {0, 3, 3}, {0, 4, 4},  {1, 3, 1}, {1, 0, 4},
                        {1, 4, 0}, {1, 2, 2}, {0, -1, 7}, {1, 5, 7}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row._first_side) + " " + std::to_string(row._level));
        EXPECT_EQ(modem::CampaignResult(row._first_side, row._level, 7), row._result);
    }
}

class ModemTurnBattle : public ModemBattle
{
protected:
    // Advances the sample battle by `phases` phases.
    void Advance(int phases)
    {
        // ASSERT_TRUE returns without a value when it fails, so this helper must stay void.
        for (int i = 0; i < phases; ++i)
            ASSERT_TRUE(_engine->NextPhase());
    }
};

TEST_F(ModemTurnBattle, TheLevelIsTheEnginesForTheFirstSide)
{
    for (const int first_side : {0, 1}) {
        _engine->_pdata._first_side = first_side;
        // The score is read after the first side is set, so the bands below are built around the
        // score that the engine reports for that side.
        const int score = _engine->VictoryScore();
        // Thresholds around the battle's score put it in each band in turn.
        const std::array<std::array<int, 4>, 5> bands = {{
            {score, score + 1, score + 2, score + 3},
            {score - 1, score, score + 2, score + 3},
            {score - 2, score - 1, score + 1, score + 2},
            {score - 3, score - 2, score - 1, score + 1},
            {score - 4, score - 3, score - 2, score},
        }};
        // The index of a row is the level expected from it. Rows 0 and 1 also pin the edges: a
        // score equal to the first threshold is still level 0 and one equal to the second is still
        // level 1, while row 4 shows that a score equal to the fourth already counts as level 4.
        for (size_t level = 0; level < bands.size(); ++level) {
            SCOPED_TRACE(level);
            _engine->_victory_levels = bands[level];
            const modem::VictoryStanding standing = modem::CurrentVictoryLevel(*_engine);
            EXPECT_EQ(standing._side, first_side);
            EXPECT_EQ(standing._level, static_cast<int>(level));
            // Comparing with the engine's own answer keeps the multi-player layer from drifting
            // into a second set of band rules.
            EXPECT_EQ(standing._level, _engine->VictoryLevel());
        }
    }
}

TEST_F(ModemTurnBattle, AnAcceptedBidEndsTheBattleAtTheNextAdvance)
{
    // The three phase schemes, each side first, some phases into the battle.
    const int schemes[] = {0, OptionPlayInPhases, OptionSeparateMelee};
    // Scheme 0 means that neither option bit is set, so the three entries cover neither bit and
    // each bit alone.
    for (const int scheme : schemes) {
        for (const int first_side : {0, 1}) {
            for (const int phases : {0, 3, 6}) {
                SCOPED_TRACE(std::to_string(scheme) + " " + std::to_string(first_side) + " " +
                             std::to_string(phases));
                // Each combination needs a fresh battle, because the previous one was cut short
                // and run to its end.
                _engine = std::make_unique<Control>();
                ASSERT_TRUE(Start(*_engine));
                // Both scheme bits are cleared before one is set, so whatever the sample battle
                // started with cannot mix in. The other options stay as they were.
                _engine->_options =
                    (_engine->_options & ~(OptionPlayInPhases | OptionSeparateMelee)) | scheme;
                _engine->_pdata._first_side = first_side;
                Advance(phases);
                const Date date = _engine->GetDate();
                const int turn = TurnOf(*_engine);
                // Without this guard the final check could pass for the wrong reason: in the last
                // turn NextPhase may return false with no bid at all.
                ASSERT_LT(turn, _engine->LastTurn()) << "the battle would end anyway";
                // The call moves neither the date nor the turn. It lowers the last turn to the
                // current one and puts the battle in the melee phase of the side that moves
                // second. The next NextPhase then finds no turn left and returns false.
                modem::EndAtNextAdvance(*_engine, first_side);
                EXPECT_TRUE(DateEqual(_engine->GetDate(), date));
                EXPECT_EQ(TurnOf(*_engine), turn);
                EXPECT_EQ(_engine->LastTurn(), turn);
                EXPECT_EQ(_engine->CurrentSide(), OtherSide(first_side));
                EXPECT_EQ(_engine->CurrentPhase(), MeleePhase);
                EXPECT_FALSE(_engine->NextPhase());
            }
        }
    }
}

// ---- turn timer

TEST(ModemTurn, TimerMinutesAreClamped)
{
    struct Row
    {
        const char *_text;
        int _minutes;
    };
    // Blanks around the number and a plus sign are accepted, but trailing letters or a second
    // number make the whole text 0. A number too long for any integer type still clamps by its
    // sign: the long positive one gives 1440, the long negative one 0.
    const Row rows[] = {{"15", 15},
                        {" 7 ", 7},
                        {"+3", 3},
                        {"0", 0},
                        {"1440", 1440},
                        {"1441", 1440},
                        {"99999", 1440},
                        {"-5", 0},
                        {"", 0},
                        {"abc", 0},
                        {"12x", 0},
                        {"1 2", 0},
                        {"99999999999999999999", 1440},
                        {"-99999999999999999999", 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row._text);
        EXPECT_EQ(modem::TimerMinutesFromText(row._text), row._minutes);
    }
    EXPECT_EQ(modem::ClampTimerMinutes(-1), 0);
    // The clamp must come before any narrowing to int. The low 32 bits of 2 to the power 40 are
    // all zero, so narrowing first would give 0 instead of the maximum.
    EXPECT_EQ(modem::ClampTimerMinutes(1L << 40), modem::MaxTimerMinutes);
    // Zero minutes is the cancelled timer, so it has its own message rather than "set to 0
    // minutes".
    EXPECT_EQ(modem::TimerMessage(0), "Timer has been canceled");
    EXPECT_EQ(modem::TimerMessage(12), "Timer has been set to 12 minutes");
}

// Every call of the timer on the window as one line.
class RecordingTimerHost : public modem::TurnTimerHost
{
public:
    void SetIcon(int icon) override { _calls.push_back("icon " + std::to_string(icon)); }
    void SetTurnTimer(int ms) override { _calls.push_back("timer " + std::to_string(ms)); }
    void KillTurnTimer() override { _calls.emplace_back("kill"); }
    void SendTimerWarning() override { _calls.emplace_back("z"); }
    void ForceAdvance() override { _calls.emplace_back("advance"); }

    // Taking the calls also empties the list, so each check sees just what happened since the one
    // before.
    std::vector<std::string> Take() { return std::exchange(_calls, {}); }

    std::vector<std::string> _calls;
};

using Calls = std::vector<std::string>;

TEST(ModemTurn, OneMinuteWarnsAtOnceAndAdvancesAMinuteLater)
{
    // The timer reports through this host for as long as it lives, so the host is declared first
    // and destroyed last.
    RecordingTimerHost host;
    modem::TurnTimer timer(host);
    // The timer is armed for the minutes less one, because the last minute belongs to the warning.
    // One minute therefore gives (1 - 1) * 60000 = 0 ms.
    timer.Start(1, true, true, 1);
    // Armed at 0 ms: the warning comes as soon as the window's timer runs.
    EXPECT_EQ(host.Take(), (Calls{"kill", "icon 1", "timer 0"}));
    // The first timeout is the warning: it shows the icon, arms the last 60000 ms and sends the
    // warning on. The timer remembers that it has warned, which gives the next timeout another
    // meaning.
    timer.Timeout(true);
    EXPECT_EQ(host.Take(), (Calls{"kill", "icon 2", "timer 60000", "z"}));
    EXPECT_EQ(timer.Icon(), modem::IconWarningLocal);
    // The second timeout kills the timer and advances without arming it again, so a phase is
    // forced forward just once.
    timer.Timeout(true);
    EXPECT_EQ(host.Take(), (Calls{"kill", "advance"}));
    // The next phase starts afresh.
    timer.Start(1, false, false, 1);
    // The remote side's icon appears and nothing is armed, as this computer is neither in control
    // nor the commander.
    EXPECT_EQ(host.Take(), (Calls{"kill", "icon 4"}));
}

TEST(ModemTurn, OnlyTheCommanderWithControlArmsTheTimer)
{
    struct Row
    {
        int _mode;
        bool _local;
        bool _commander;
        int _minutes;
        Calls _calls;
    };
    const Row rows[] = {
        {0, true, true, 10, {"kill", "icon 0"}},
        {1, true, true, 10, {"kill", "icon 1", "timer 540000"}},
        {2, true, false, 10, {"kill", "icon 1"}},
        {2, false, false, 10, {"kill", "icon 4"}},
        {1, true, true, 0, {"kill", "icon 1"}},
        {1, true, true, 1440, {"kill", "icon 1", "timer 86340000"}},
        // A value that slipped past the dialog is clamped rather than overflowing.
        {1, true, true, 99999, {"kill", "icon 1", "timer 86340000"}},
        {1, true, true, -5, {"kill", "icon 1"}},
    };
    // Each Start begins with a kill, so a timer left from an earlier phase cannot fire in the new
    // one. Ten minutes arm (10 - 1) * 60000 = 540000 ms, and the maximum arms 1439 * 60000 =
    // 86340000 ms. Mode 0, a missing commander role or zero minutes leave the timer unarmed,
    // though the icon is still set.
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row._mode) + " " + std::to_string(row._minutes));
        RecordingTimerHost host;
        modem::TurnTimer timer(host);
        timer.Start(row._mode, row._local, row._commander, row._minutes);
        EXPECT_EQ(host._calls, row._calls);
    }
}

TEST(ModemTurn, TheWarningShowsWhoHasControl)
{
    RecordingTimerHost host;
    modem::TurnTimer timer(host);
    // A warning from the other computer changes the icon and marks the timer as warned. It neither
    // arms anything nor sends a warning back, so two computers cannot keep warning each other.
    timer.Warning(true);
    EXPECT_EQ(timer.Icon(), modem::IconWarningLocal);
    timer.Warning(false);
    EXPECT_EQ(timer.Icon(), modem::IconWarningRemote);
    EXPECT_EQ(host.Take(), (Calls{"icon 2", "icon 3"}));
    // A computer warned by 'z' that then times out itself advances at once.
    timer.Timeout(false);
    EXPECT_EQ(host.Take(), (Calls{"kill", "advance"}));
}

// ---- chat

TEST(ModemTurn, ChatLines)
{
    // Brackets around the name mark a line meant for one's own side alone.
    EXPECT_EQ(modem::BuildChatLine("Ann", "hold the ford", true), "(Ann): hold the ford");
    EXPECT_EQ(modem::BuildChatLine("Ann", "hold the ford", false), "Ann: hold the ford");
    // The limit of 1023 bytes applies to the text and not to the prefix, hence the 5 bytes of
    // "Ann: " on top.
    EXPECT_EQ(modem::BuildChatLine("Ann", std::string(2000, 'x'), false).size(), 5U + 1023U);
    // A two-byte letter across the limit goes whole.
    const std::string accented = std::string(1022, 'x') + "\xC3\xA9" + "y";
    // The letter takes bytes 1023 and 1024, so a plain cut at 1023 would leave half of it. The
    // text ends after 1022 bytes instead.
    EXPECT_EQ(modem::BuildChatLine("Ann", accented, false), "Ann: " + std::string(1022, 'x'));
    // With one x fewer the letter ends exactly at byte 1023 and is kept, and just the y is
    // dropped.
    EXPECT_EQ(modem::BuildChatLine("Ann", accented.substr(1), false),
              "Ann: " + accented.substr(1, 1023));

    EXPECT_EQ(modem::AppendChatLog("", "a: one"), "a: one");
    EXPECT_EQ(modem::AppendChatLog("a: one", "b: two"), "a: one\r\nb: two");
    // Over 1023 characters the oldest go.
    std::string log;
    std::string all;
    // The untrimmed copy grows beside the log. Ten lines of 9 characters, ninety of 10 and 99 line
    // breaks of 2 come to 1188 characters, well over the limit.
    for (int i = 0; i < 100; ++i) {
        const std::string line = "p: line " + std::to_string(i);
        all += (all.empty() ? "" : "\r\n") + line;
        log = modem::AppendChatLog(log, line);
    }
    ASSERT_GT(all.size(), 1023U);
    // Trimming at each append must leave the same tail as one cut at the end. Here the first 165
    // characters are gone, so the log may begin in the middle of a line.
    EXPECT_EQ(log, all.substr(all.size() - 1023));
    // The oldest character cut in two goes whole.
    const std::string full = "\xC3\xA9" + std::string(1022, 'z');
    // The text has 1024 bytes, one too many. Dropping just that byte would leave the second half
    // of the letter at the front, so both go and 1022 remain.
    EXPECT_EQ(modem::AppendChatLog("", full), std::string(1022, 'z'));
}

TEST(ModemTurn, SideOnlyLinesGoToTheSendersSideAlone)
{
    // When the line is not limited to a side, the list of players is ignored and the answer is the
    // single id 0.
    EXPECT_EQ(modem::ChatRecipients(false, {5, 6}, 5), (std::vector<unsigned>{0}));
    EXPECT_EQ(modem::ChatRecipients(true, {5, 6, 9}, 6), (std::vector<unsigned>{5, 9}));
    // A sender alone on his side gets an empty list. That must stay distinct from a list holding
    // 0, which is the answer for an open line.
    EXPECT_TRUE(modem::ChatRecipients(true, {6}, 6).empty());
}

// ---- the e-mail turn

TEST(ModemTurn, TheEncipheredFormIsWrittenWhen)
{
    struct Row
    {
        int _mode;
        bool _encrypt;
        bool _loaded;
        bool _campaign;
        bool _pemx;
    };
    // The enciphered form needs mode 3 and no campaign, and then either the encrypt option or a
    // file that was itself loaded enciphered. The fourth row shows that a campaign overrules both
    // reasons, the fifth that mode 5 does too.
    const Row rows[] = {{3, true, false, false, true},   {3, false, true, false, true},
                        {3, false, false, false, false}, {3, true, true, true, false},
                        {5, true, true, false, false},   {0, true, false, false, false}};
    for (const Row &row : rows)
        EXPECT_EQ(modem::UsePemx(row._mode, row._encrypt, row._loaded, row._campaign), row._pemx)
            << row._mode << row._encrypt << row._loaded << row._campaign;
}

class ModemTurnEmail : public ModemBattle
{
protected:
    std::string Written(const modem::EmailFile &file) const
    {
        std::ostringstream out;
        // This is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(modem::WriteEmailFile(out, file, modem::DefaultEmailKey));
        return out.str();
    }
};

TEST_F(ModemTurnEmail, AGoodFileIsCommittedWhole)
{
    // The Union writes at the end of its turn with a bid of 3; the Confederate reads.
    modem::EmailState writer;
    writer._side = 0;
    writer._bid = 3;
    writer._passwords[0] = "north star";
    const std::string text =
        Written(modem::EmailFileFor(writer, true, false, BattleText(*_engine), "C0|\n"));
    // The password is in the clear in the writer's state, so this shows that it does not reach the
    // file in that form.
    EXPECT_EQ(text.find("north star"), std::string::npos);

    modem::EmailState reader;
    // Starting from a completed turn makes it visible that a good read opens the turn again.
    reader._completed = true;
    modem::EmailFile file;
    std::istringstream in(text);
    ASSERT_TRUE(modem::ReadEmailTurn(in, modem::DefaultEmailKey, reader, file));
    // Reading turns the view round: the writer's side 0 becomes the reader's side 1, and the
    // writer's bid of 3 becomes the opponent's bid. The writer had seen no bid from the other
    // side, so the reader's own is NoBid.
    EXPECT_EQ(reader._side, 1);
    EXPECT_EQ(reader._opponent_bid, 3);
    EXPECT_EQ(reader._bid, modem::NoBid);
    EXPECT_TRUE(reader._pemx_loaded);
    EXPECT_FALSE(reader._completed);
    EXPECT_TRUE(modem::IsPasswordHash(reader._passwords[0]));
    EXPECT_TRUE(reader._passwords[1].empty());
    EXPECT_EQ(file._battle, BattleText(*_engine));
    EXPECT_EQ(file._log, "C0|\n");
    // The Confederate has no password yet; the Union's is asked when the Union reads.
    EXPECT_FALSE(modem::NeedsPassword(reader));
    // The password asked for is that of the state's side, so switching the side alone is enough to
    // need one.
    reader._side = 0;
    EXPECT_TRUE(modem::NeedsPassword(reader));
    EXPECT_TRUE(modem::CheckPassword(reader._passwords[0], "north star"));

    // Both players draw the same dice: the seed of the file.
    const long double drawn = RandomFraction();
    SetRandomSeed(file._seed);
    // The draws match just when reading left the generator seeded from the file with nothing drawn
    // since. A draw added to the end of the reading would break this.
    EXPECT_EQ(RandomFraction(), drawn);
}

TEST_F(ModemTurnEmail, AnEncipheredFileGoesBackEncipheredWithEncryptOff)
{
    modem::EmailState writer;
    writer._side = 1;
    const std::string text =
        Written(modem::EmailFileFor(writer, true, false, BattleText(*_engine), ""));
    modem::EmailState reader;
    modem::EmailFile file;
    std::istringstream in(text);
    ASSERT_TRUE(modem::ReadEmailTurn(in, modem::DefaultEmailKey, reader, file));
    // Encrypt is off here, so the loaded flag alone must keep the reply enciphered.
    const bool pemx = modem::UsePemx(3, false, reader._pemx_loaded, false);
    EXPECT_TRUE(pemx);
    const std::string back = Written(modem::EmailFileFor(reader, pemx, true, file._battle, ""));
    // Searching backwards from position 0 can match nowhere but at the start, so this tests that
    // the text begins with the header.
    EXPECT_EQ(back.rfind(modem::PemxHeader, 0), 0U);
}

TEST_F(ModemTurnEmail, AFileCutShortChangesNothing)
{
    modem::EmailState writer;
    writer._side = 0;
    writer._bid = 2;
    writer._opponent_bid = 1;
    writer._passwords = {"north star", "south wind"};
    const std::string text =
        Written(modem::EmailFileFor(writer, true, false, BattleText(*_engine), "C0|\nC1|\n"));
    const std::vector<std::string> lines = TextLines(text);
    // The kept bids 4 and 0 differ from the file's 2 and 1, and the completed flag is set although
    // a good read clears it. A read that commits some values before it fails would therefore show.
    modem::EmailState kept;
    kept._side = 1;
    kept._bid = 4;
    kept._opponent_bid = 0;
    kept._passwords = {"one", "two"};
    kept._completed = true;
    modem::EmailFile kept_file;
    kept_file._battle = "kept battle\n";
    // The cut is the number of lines kept, from none up to all but the last two, so the file
    // breaks off in each of its parts in turn.
    for (size_t cut = 0; cut + 1 < lines.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string part;
        for (size_t i = 0; i < cut; ++i)
            part += lines[i] + '\n';
        // Fresh copies for each cut keep a change made at one length from hiding or causing a
        // failure at the next.
        modem::EmailState state = kept;
        modem::EmailFile file = kept_file;
        std::istringstream in(part);
        EXPECT_FALSE(modem::ReadEmailTurn(in, modem::DefaultEmailKey, state, file));
        EXPECT_EQ(state._side, kept._side);
        EXPECT_EQ(state._bid, kept._bid);
        EXPECT_EQ(state._opponent_bid, kept._opponent_bid);
        EXPECT_EQ(state._passwords, kept._passwords);
        EXPECT_EQ(state._completed, kept._completed);
        EXPECT_EQ(file._battle, kept_file._battle);
    }
}

TEST_F(ModemTurnEmail, LegacyAndHashedPasswordsAcceptTheRightOneAndRefuseAWrongOne)
{
    // A legacy file holds the Union's password in the clear; a new file holds a hash of it.
    modem::EmailState legacy;
    // A password is asked just for a file that was loaded enciphered, so the flag has to be set
    // for the check to run at all.
    legacy._pemx_loaded = true;
    legacy._passwords = {"north star", ""};
    modem::EmailState hashed = legacy;
    hashed._passwords[0] = modem::HashPassword("north star", 1000);
    for (const modem::EmailState &form : {legacy, hashed}) {
        SCOPED_TRACE(form._passwords[0]);
        // The match is exact: one letter short, a trailing blank and an empty entry are all
        // refused, for the clear form as for the hash.
        for (const char *typed : {"north star", "north sta", "north star ", ""}) {
            modem::EmailState state = form;
            // No side has the number -1, so a question that was never asked would show.
            int asked_side = -1;
            const bool good = modem::VerifyPassword(state, [&](int side, std::string &text) {
                asked_side = side;
                text = typed;
                return true;
            });
            EXPECT_EQ(asked_side, 0);
            EXPECT_EQ(good, std::string(typed) == "north star") << typed;
            // A refusal closes the turn: the title then shows " (Completed)".
            EXPECT_EQ(state._completed, !good) << typed;
        }
        modem::EmailState cancelled = form;
        // A callback that returns false means that the player cancelled. That counts as a refusal
        // and closes the turn like a wrong password.
        EXPECT_FALSE(modem::VerifyPassword(cancelled, [](int, std::string &) { return false; }));
        EXPECT_TRUE(cancelled._completed);
    }
    // A plain file, or a side without a password, asks nothing.
    modem::EmailState plain = legacy;
    plain._pemx_loaded = false;
    bool asked = false;
    // This callback would refuse if it were called, so the results below can be true just when no
    // question is put.
    const auto ask = [&](int, std::string &) {
        asked = true;
        return false;
    };
    EXPECT_TRUE(modem::VerifyPassword(plain, ask));
    modem::EmailState rebel = legacy;
    rebel._side = 1;
    EXPECT_TRUE(modem::VerifyPassword(rebel, ask));
    EXPECT_FALSE(asked);
}

TEST_F(ModemTurnEmail, ALocalPasswordIsKeptOnlyAsAHash)
{
    modem::EmailState state;
    state._side = 1;
    ASSERT_TRUE(modem::SetLocalPassword(state, [](int side, std::string &text) {
        EXPECT_EQ(side, 1);
        text = "south wind";
        return true;
    }));
    // The slot filled is that of the state's side, and it holds the hash before any file is
    // written.
    EXPECT_TRUE(modem::IsPasswordHash(state._passwords[1]));
    EXPECT_EQ(state._passwords[1].find("south wind"), std::string::npos);
    EXPECT_TRUE(modem::CheckPassword(state._passwords[1], "south wind"));
    // Set once: not asked again.
    const std::string kept = state._passwords[1];
    EXPECT_TRUE(modem::SetLocalPassword(state, [](int, std::string &) {
        ADD_FAILURE() << "asked again";
        return false;
    }));
    EXPECT_EQ(state._passwords[1], kept);
    // The written file holds neither password's text.
    state._passwords[0] = "legacy pass";
    const std::string text =
        Written(modem::EmailFileFor(state, true, false, BattleText(*_engine), ""));
    EXPECT_EQ(text.find("south wind"), std::string::npos);
    EXPECT_EQ(text.find("legacy pass"), std::string::npos);
    modem::EmailState cancelled;
    EXPECT_FALSE(modem::SetLocalPassword(cancelled, [](int, std::string &) { return false; }));
    // Cancelling returns false and leaves the slot empty, so no hash of an empty text is stored as
    // though it were a password.
    EXPECT_TRUE(cancelled._passwords[0].empty());
}

TEST_F(ModemTurnEmail, ANewTurnShowsTheNewPlayersView)
{
    // The two sides start with different fog settings, as a swap of equal ones could not be seen.
    _engine->SetFogOfWar(0, true);
    _engine->SetFogOfWar(1, false);
    const int to_move = _engine->CurrentSide();
    struct Row
    {
        int _mode;
        int _side;
        bool _completed;
    };
    const Row rows[] = {
        {3, to_move, false}, {3, OtherSide(to_move), true}, {5, OtherSide(to_move), false}};
    bool union_fog = true;
    // The engine is shared by the rows while the state is new in each. Every BeginEmailTurn swaps
    // the fog of the two sides, so the Union's goes from true to false, true and false again.
    for (const Row &row : rows) {
        modem::EmailState state;
        state._side = row._side;
        state._completed = true;
        modem::BeginEmailTurn(*_engine, state, row._mode);
        union_fog = !union_fog;
        EXPECT_EQ(_engine->HasFogOfWar(0), union_fog);
        EXPECT_EQ(_engine->HasFogOfWar(1), !union_fog);
        // Each state starts completed. In mode 3 it stays so just when the player's side is not
        // the one to move, while mode 5 opens the turn even then.
        EXPECT_EQ(state._completed, row._completed);
    }
}

TEST_F(ModemTurnEmail, TurnsRoundTripInBothModesAndForms)
{
    struct Row
    {
        int _mode;
        bool _encrypt;
        bool _pemx;
    };
    // Hot-seat and campaign files are always plain.
    const Row rows[] = {{3, false, false}, {3, true, true}, {5, true, false}};
    const std::string log = "C0|\nD3 4|\n";
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row._mode) + (row._encrypt ? " encrypt" : ""));
        modem::EmailState writer;
        writer._side = 0;
        writer._bid = 1;
        int asked = 0;
        const auto ask = [&](int side, std::string &typed) {
            ++asked;
            EXPECT_EQ(side, 0);
            typed = "north star";
            return true;
        };
        modem::EmailWriteContext context;
        context._mode = row._mode;
        context._encrypt = row._encrypt;
        std::ostringstream out;
        ASSERT_TRUE(modem::WriteEmailTurn(out, writer, *_engine, log, context, ask));
        // The writer is asked for a password only when the file will be enciphered. A plain file
        // has no use for one.
        EXPECT_EQ(asked, row._pemx ? 1 : 0);
        EXPECT_EQ(out.str().rfind(row._pemx ? modem::PemxHeader : modem::PemHeader, 0), 0U);
        EXPECT_EQ(out.str().find("north star"), std::string::npos);

        modem::EmailState reader;
        modem::EmailFile file;
        std::istringstream in(out.str());
        // The same call reads both forms, and the loaded flag afterwards tells which one it was.
        ASSERT_TRUE(modem::ReadEmailTurn(in, modem::DefaultEmailKey, reader, file));
        EXPECT_EQ(file._battle, BattleText(*_engine));
        EXPECT_EQ(file._log, log);
        EXPECT_EQ(reader._side, 1);
        EXPECT_EQ(reader._opponent_bid, 1);
        EXPECT_EQ(reader._pemx_loaded, row._pemx);
        // The Union's password travels; the Confederate is asked it when he reads as the Union.
        reader._side = 0;
        EXPECT_EQ(modem::NeedsPassword(reader), row._pemx);
    }
    // Cancel on the password still writes the file, without a password.
    modem::EmailState writer;
    modem::EmailWriteContext context;
    context._encrypt = true;
    std::ostringstream out;
    ASSERT_TRUE(modem::WriteEmailTurn(out, writer, *_engine, "", context,
                                      [](int, std::string &) { return false; }));
    modem::EmailState reader;
    modem::EmailFile file;
    std::istringstream in(out.str());
    ASSERT_TRUE(modem::ReadEmailTurn(in, modem::DefaultEmailKey, reader, file));
    // An empty slot means that the opponent will not be asked for this side's password when the
    // file comes back.
    EXPECT_TRUE(reader._passwords[0].empty());
    // A file enciphered with another key does not read back as the battle.
    context._key = "Our Own Club Key";
    std::ostringstream other;
    ASSERT_TRUE(modem::WriteEmailTurn(other, writer, *_engine, "", context, {}));
    std::istringstream other_in(other.str());
    modem::EmailFile other_file;
    const bool read = static_cast<bool>(
        modem::ReadEmailTurn(other_in, modem::DefaultEmailKey, reader, other_file));
    // A wrong key need not be noticed by the reader. Either the read fails or the text differs,
    // and both are accepted here.
    EXPECT_TRUE(!read || other_file._battle != BattleText(*_engine));
}

// ---- replay

TEST(ModemTurn, TheReplayQuestionsAnswers)
{
    struct Row
    {
        ReplayAnswer _answer;
        int _mode;
        bool _campaign;
        ReplayAction _action;
    };
    const Row rows[] = {
        {ReplayAnswer::Yes, 3, false, ReplayAction::Replay},
        {ReplayAnswer::Yes, 5, false, ReplayAction::Replay},
        {ReplayAnswer::Yes, 3, true, ReplayAction::Replay},
        {ReplayAnswer::No, 3, false, ReplayAction::MusicAndStart},
        {ReplayAnswer::No, 5, false, ReplayAction::MusicAndStart},
        {ReplayAnswer::No, 3, true, ReplayAction::MusicAndStart},
        {ReplayAnswer::Cancel, 3, false, ReplayAction::Nothing},
        {ReplayAnswer::Cancel, 5, false, ReplayAction::Start},
        {ReplayAnswer::Cancel, 3, true, ReplayAction::CloseCampaign},
        {ReplayAnswer::Cancel, 5, true, ReplayAction::CloseCampaign},
    };
    // Yes and No give the same action in every mode. Cancel is where the cases part: a campaign is
    // closed whatever the mode, otherwise mode 5 starts the turn and mode 3 does nothing.
    for (const Row &row : rows) {
        EXPECT_EQ(modem::ReplayQuestionAction(row._answer, row._mode, row._campaign), row._action)
            << static_cast<int>(row._answer) << ' ' << row._mode << ' ' << row._campaign;
    }
}

TEST(ModemTurn, WhatTheWriterIsToldAndTheGreetings)
{
    using modem::EmailWriteNotice;
    struct Row
    {
        int _mode;
        bool _completed;
        int _side;
        bool _good;
        bool _control;
        bool _acts;
        bool _campaign;
        EmailWriteNotice _notice;
    };
    // The side to move is 0 throughout.
    const Row rows[] = {
        {3, true, 1, true, false, false, false, EmailWriteNotice::EndOfGame},
        {3, true, 0, true, false, false, false, EmailWriteNotice::ReadyToMail},
        {3, false, 1, true, false, false, false, EmailWriteNotice::ReadyToMail},
        {3, false, 1, true, false, false, true, EmailWriteNotice::CampaignMail},
        {3, false, 0, true, true, false, false, EmailWriteNotice::None},
        {3, false, 1, true, false, true, false, EmailWriteNotice::None},
        {3, false, 1, false, false, false, false, EmailWriteNotice::None},
        {5, true, 1, true, false, false, false, EmailWriteNotice::None},
    };
    // A notice needs mode 3, a good write and a writer who neither has control nor acts. A
    // completed battle then reads as the end of the game only if the writer's side is not the one
    // to move: with side 1 it is EndOfGame, with side 0 it is still ReadyToMail. In a campaign the
    // unfinished turn has its own notice.
    for (const Row &row : rows) {
        EXPECT_EQ(modem::NoticeAfterWriting(row._mode, row._completed, row._side, 0, row._good,
                                            row._control, row._acts, row._campaign),
                  row._notice)
            << row._mode << row._completed << row._side << row._good << row._control << row._acts
            << row._campaign;
    }
    EXPECT_EQ(modem::HotSeatGreeting(0), "Ready for Union player");
    EXPECT_EQ(modem::HotSeatGreeting(1), "Ready for Confederate player");
    // The greeting names the player's own side, but the replay shows the opponent's moves, so side
    // 0 is asked about the Rebel replay.
    EXPECT_EQ(modem::ReplayQuestion(0), "Do you want to see the Rebel battle replay?");
    EXPECT_EQ(modem::ReplayQuestion(1), "Do you want to see the Union battle replay?");
}

TEST(ModemTurn, PacedRecordsWaitHalfTheReplayDelay)
{
    for (const char code : std::string("DafxsghopAcz")) {
        // The codes are case-sensitive: 'a' is paced and 'A' is not. Half of 1025 is cut to 512 by
        // integer division, and the other codes must not wait at all.
        const bool paced = code == 'D' || code == 'a' || code == 'f' || code == 'x';
        EXPECT_EQ(modem::ReplayPause(code, 1025), paced ? 512 : 0) << code;
    }
}

} // namespace
