// Record and replay: the record log and its one report of a failed write, the whole-state record
// only with a battle loaded, and the replay player driven tick by tick against a window stand-in
// whose dispatcher is the real message applier on the sample battle.

#include "zrk/ModemReplay.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/platform/FilePath.h"
#include "tests/zrk/ModemBattle.h"
#include "zrk/ModemFile.h"
#include "zrk/ModemText.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The window: every call noted as one line; records go to the applier.
class RecordingReplayHost : public modem::ReplayHost
{
public:
    RecordingReplayHost(Control &engine, int mode)
        : _engine(engine)
        , _mode(mode)
        , _applier(engine, _view)
    {}

    int Mode() const override { return _mode; }
    void SetReplayTimer(int ms) override
    {
        _calls.push_back("timer " + std::to_string(ms));
        _timer = ms;
    }
    void KillReplayTimer() override
    {
        _calls.emplace_back("kill");
        _timer = -1;
    }
    void WaitCursor(bool on) override { _calls.emplace_back(on ? "wait" : "cursor"); }
    void SetReportTime(int ms) override { _calls.push_back("report " + std::to_string(ms)); }
    void RestoreReportTime() override { _calls.emplace_back("restore report"); }
    void ShowObjectives(bool show) override
    {
        _calls.emplace_back(show ? "objectives" : "no objectives");
    }
    modem::Outcome Dispatch(const std::string &record) override
    {
        _records.push_back(record);
        _calls.push_back(std::string("record ") + record.front());
        modem::Receiver receiver;
        receiver._in_replay = true;
        receiver._same_side_as_host = true;
        const modem::Applied applied = _applier.Apply(record, receiver);
        // The chain's AdvanceNext, as the window runs it after 'p'.
        if (applied._advance && !_engine.NextPhase()) _calls.emplace_back("battle over");
        return applied._outcome;
    }
    void StartLocalTurn() override { _calls.emplace_back("local turn"); }
    void ErrorMessage(const char *text) override { _calls.push_back(std::string("error ") + text); }

    // Ticks timer 5 while it is armed, as the window's timer would; at most `limit` ticks.
    void Run(modem::ReplayPlayer &player, int limit = 1000)
    {
        for (int i = 0; i < limit && _timer >= 0; ++i) {
            _timer = -1; // the window kills timer 5 before the step
            player.Timeout();
        }
    }

    Calls Take() { return std::exchange(_calls, {}); }

    Control &_engine;
    int _mode;
    RecordingView _view;
    modem::Applier _applier;
    int _timer = -1;
    Calls _calls;
    std::vector<std::string> _records;
};

class ModemReplay : public ModemBattle
{
protected:
    static std::unique_ptr<std::istream> Stream(const std::string &text)
    {
        return std::make_unique<std::istringstream>(text);
    }

    // The replay's error box, then the end of the replay at the next tick.
    void ExpectStoppedWithError() const
    {
        ASSERT_EQ(_boxes.size(), 2U);
        EXPECT_NE(_boxes[0].find("Replay Error:Error reading from replay file"), std::string::npos)
            << _boxes[0];
        EXPECT_EQ(_boxes[1], "End of Battle Replay");
    }

    static std::string Records(const std::vector<std::string> &texts)
    {
        std::ostringstream out;
        for (const std::string &text : texts)
            EXPECT_TRUE(modem::WriteRecord(out, text));
        return out.str();
    }
};

TEST_F(ModemReplay, AnEmptyFileEndsAtOnce)
{
    RecordingReplayHost host(*_engine, 0);
    modem::ReplayPlayer player(host);
    ASSERT_TRUE(player.Start(Stream(""), 1024));
    EXPECT_TRUE(_in_replay);
    EXPECT_EQ(host.Take(), (Calls{"report 1024", "no objectives", "timer 0"}));
    host.Run(player);
    EXPECT_EQ(_boxes, (std::vector<std::string>{"End of Battle Replay"}));
    EXPECT_FALSE(player.IsReplaying());
    EXPECT_FALSE(_in_replay);
    // Outside e-mail play nothing starts.
    EXPECT_TRUE(host.Take().empty());
}

TEST_F(ModemReplay, AFileThatDoesNotOpenChangesNothing)
{
    RecordingReplayHost host(*_engine, 0);
    modem::ReplayPlayer player(host);
    auto bad = std::make_unique<std::istringstream>("s0|\n");
    bad->setstate(std::ios::failbit);
    EXPECT_FALSE(player.Start(std::move(bad), 1024));
    EXPECT_FALSE(player.Start(nullptr, 1024));
    EXPECT_EQ(_boxes,
              (std::vector<std::string>{"Error opening replay file", "Error opening replay file"}));
    EXPECT_TRUE(host._calls.empty());
    EXPECT_FALSE(_in_replay);
}

TEST_F(ModemReplay, AMissingLastLineEndLosesTheLastRecord)
{
    const HexCoord hex = HexOfSide(*_engine, 0);
    const std::string record = modem::Texts(*_engine).Explosion(hex).front();
    const std::string text = record + "|\n" + record + "|";
    RecordingReplayHost host(*_engine, 0);
    modem::ReplayPlayer player(host);
    ASSERT_TRUE(player.Start(Stream(text), 1000));
    host.Run(player);
    EXPECT_EQ(host._records.size(), 1U);
    EXPECT_EQ(_boxes, (std::vector<std::string>{"End of Battle Replay"}));
}

TEST_F(ModemReplay, ALongRecordIsReadWholeAndOneOverTheCapStops)
{
    // A record of 30000 characters: a report text ('m') the applier takes whole.
    std::string long_record(30000, 'r');
    long_record[0] = 'm';
    {
        RecordingReplayHost host(*_engine, 0);
        modem::ReplayPlayer player(host);
        ASSERT_TRUE(player.Start(Stream(long_record + "|\n"), 1000));
        host.Run(player);
        ASSERT_EQ(host._records.size(), 1U);
        EXPECT_EQ(host._records[0], long_record);
        EXPECT_EQ(_boxes, (std::vector<std::string>{"End of Battle Replay"}));
    }
    _boxes.clear();
    {
        // One over the cap: the replay stops with its error, and the next tick ends it, so in
        // e-mail play the local turn still starts.
        RecordingReplayHost host(*_engine, 3);
        modem::ReplayPlayer player(host);
        std::string over(modem::MaxRecordSize + 1, 'r');
        over[0] = 'm';
        over += "|\n";
        ASSERT_TRUE(player.Start(Stream("C0|\n" + over + "C0|\n"), 1000));
        host.Take();
        host.Run(player);
        EXPECT_EQ(host._records.size(), 1U);
        EXPECT_EQ(host.Take(),
                  (Calls{"record C", "timer 0", "timer 0", "objectives", "local turn"}));
        EXPECT_FALSE(player.IsReplaying());
        ExpectStoppedWithError();
    }
}

TEST_F(ModemReplay, ARejectedRecordStopsTheReplay)
{
    // An 'r' naming a fifth arrival of none is refused; records already applied stay.
    RecordingReplayHost host(*_engine, 0);
    modem::ReplayPlayer player(host);
    ASSERT_TRUE(player.Start(Stream("C0|\nr5|\nC0|\n"), 1000));
    host.Take();
    host.Run(player);
    EXPECT_EQ(host._records, (std::vector<std::string>{"C0", "r5"}));
    ExpectStoppedWithError();
    EXPECT_FALSE(player.IsReplaying());
}

TEST_F(ModemReplay, PacedRecordsWaitHalfTheDelayOnTimer5)
{
    const modem::Texts texts(*_engine);
    const HexCoord hex = HexOfSide(*_engine, 0);
    std::vector<std::string> sent = texts.Explosion(hex);
    for (const std::string &text : texts.Melee(hex))
        sent.push_back(text);
    RecordingReplayHost host(*_engine, 0);
    modem::ReplayPlayer player(host);
    ASSERT_TRUE(player.Start(Stream(Records(sent)), 1001));
    host.Take();
    host.Run(player);
    ASSERT_EQ(host._records.size(), sent.size());
    // Each record's step, then the timer it armed: 500 ms after 'D' and 'a', else 0; the wait
    // cursor shows over a paced wait and goes at the next tick.
    Calls expected;
    for (const std::string &text : sent) {
        expected.push_back(std::string("record ") + text.front());
        const bool paced = text.front() == 'D' || text.front() == 'a';
        if (paced) expected.emplace_back("wait");
        expected.push_back("timer " + std::to_string(paced ? 500 : 0));
        if (paced) expected.emplace_back("cursor");
    }
    Calls seen = host.Take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(Calls(seen.begin(), seen.begin() + static_cast<long>(expected.size())), expected);
}

TEST_F(ModemReplay, EscInAnEmailReplayStartsTheTurnAsTheEndDoes)
{
    const std::string text = "C0|\nC0|\nC0|\n";
    // Played to the end.
    RecordingReplayHost ended(*_engine, 3);
    modem::ReplayPlayer to_end(ended);
    ASSERT_TRUE(to_end.Start(Stream(text), 1000));
    to_end.CancelReports();
    ended.Run(to_end);
    Calls end_calls = ended.Take();
    // Broken off after the first record.
    RecordingReplayHost broken(*_engine, 3);
    modem::ReplayPlayer off(broken);
    ASSERT_TRUE(off.Start(Stream(text), 1000));
    off.CancelReports();
    broken._timer = -1;
    off.Timeout();
    off.Escape(true); // an auto-repeat does nothing
    EXPECT_TRUE(off.IsReplaying());
    off.Escape(false);
    EXPECT_FALSE(off.IsReplaying());
    EXPECT_FALSE(_in_replay);
    Calls esc_calls = broken.Take();
    // The same steps after the last record applied, but for the kill of the armed timer.
    const auto tail = [](const Calls &calls) {
        Calls after;
        bool seen = false;
        for (const std::string &call : calls) {
            if (call == "restore report") seen = true;
            if (seen) after.push_back(call);
        }
        return after;
    };
    EXPECT_EQ(tail(end_calls), (Calls{"restore report", "objectives", "local turn"}));
    EXPECT_EQ(tail(esc_calls), tail(end_calls));
    EXPECT_EQ(esc_calls[esc_calls.size() - 4], "kill");
}

TEST_F(ModemReplay, EscPausesOutsideEmailAndRestartResumes)
{
    RecordingReplayHost host(*_engine, 0);
    modem::ReplayPlayer player(host);
    ASSERT_TRUE(player.Start(Stream("C0|\nC0|\n"), 1000));
    host._timer = -1;
    player.Timeout();
    host.Take();
    player.Escape(false);
    EXPECT_TRUE(player.IsReplaying());
    EXPECT_EQ(host.Take(), (Calls{"kill"}));
    player.Restart();
    EXPECT_EQ(host.Take(), (Calls{"timer 0"}));
    host.Run(player);
    EXPECT_EQ(host._records.size(), 2U);
    EXPECT_FALSE(player.IsReplaying());
}

TEST_F(ModemReplay, RestartIsRefused)
{
    struct Row
    {
        int _mode;
        bool _open;
        const char *_error;
    };
    const Row rows[] = {{3, true, "error Restart cannot be used when special mode is on"},
                        {1, false, "error Restart cannot be used when special mode is on"},
                        {0, false, "error No replay file is currently open"}};
    for (const Row &row : rows) {
        RecordingReplayHost host(*_engine, row._mode);
        modem::ReplayPlayer player(host);
        if (row._open) {
            ASSERT_TRUE(player.Start(Stream("C0|\n"), 1000));
        }
        host.Take();
        player.Restart();
        EXPECT_EQ(host.Take(), (Calls{row._error}));
    }
}

// A stream that refuses every write.
class FailingBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char *, std::streamsize) override { return 0; }
};

TEST_F(ModemReplay, AFailedRecordIsReportedOnce)
{
    static FailingBuffer buffer;
    modem::RecordLog log;
    log.Open(std::make_unique<std::ostream>(&buffer), "Saves/pbemail.yyy");
    EXPECT_FALSE(log.Write("C0"));
    EXPECT_FALSE(log.Write("C0"));
    EXPECT_TRUE(log.Reported());
    // Logged with its box, once.
    ASSERT_EQ(_boxes.size(), 1U);
    // The box names the file where it lies on the disk.
    EXPECT_NE(_boxes[0].find(ShownPath("Saves/pbemail.yyy") + " file write error"), std::string::npos);
}

TEST_F(ModemReplay, TheWholeStateIsRecordedOnlyWithABattle)
{
    auto written = std::make_unique<std::ostringstream>();
    std::ostringstream *text = written.get();
    modem::RecordLog log;
    log.Open(std::move(written), "battle.btr");
    Control empty;
    modem::BeginRecording(log, empty, 0);
    EXPECT_TRUE(text->str().empty());
    const HexCoord hex = HexOfSide(*_engine, 0);
    for (const std::string &record : modem::Texts(*_engine).Explosion(hex))
        EXPECT_TRUE(log.Write(record));
    // Its replay begins with the first action.
    RecordingReplayHost host(*_engine, 0);
    modem::ReplayPlayer player(host);
    ASSERT_TRUE(player.Start(Stream(text->str()), 1000));
    host.Run(player);
    ASSERT_FALSE(host._records.empty());
    EXPECT_EQ(host._records.front().front(), 'D');

    // With a battle the first record is the whole state.
    auto second = std::make_unique<std::ostringstream>();
    std::ostringstream *second_text = second.get();
    log.Open(std::move(second), "battle.btr");
    modem::BeginRecording(log, *_engine, modem::RecordingSide(*_engine));
    EXPECT_EQ(second_text->str().rfind("s0\n", 0), 0U);
}

TEST_F(ModemReplay, ARecordedBattleReplaysOnAFreshWindowToTheSameBattle)
{
    SetRandomSeed(7);
    auto written = std::make_unique<std::ostringstream>();
    std::ostringstream *text = written.get();
    modem::RecordLog log;
    log.Open(std::move(written), "battle.btr");
    modem::BeginRecording(log, *_engine, modem::RecordingSide(*_engine));
    const modem::Texts texts(*_engine);
    const auto record = [&log](const std::vector<std::string> &sent) {
        for (const std::string &message : sent)
            EXPECT_TRUE(log.Write(message));
    };
    // A move of the first Union unit that can go, then the phase advance and its new phase.
    const HexCoord from = HexOfSide(*_engine, 0);
    const HexCoord to = MoveToFreeNeighbour(*_engine, from);
    ASSERT_FALSE(to.IsNone());
    record(texts.Move(from, to));
    record(modem::Texts::Advance());
    List<HexCoord> changed;
    ASSERT_TRUE(AdvancePhase(*_engine, changed));
    record(texts.NewPhase());
    record(texts.HexList(changed));
    // Closing the log ends its stream: the text is taken first.
    const std::string recorded = text->str();
    log.Close();

    Control fresh;
    RecordingReplayHost host(fresh, 0);
    modem::ReplayPlayer player(host);
    ASSERT_TRUE(player.Start(Stream(recorded), 1000));
    host.Run(player);
    EXPECT_EQ(_boxes, (std::vector<std::string>{"End of Battle Replay"}));
    EXPECT_EQ(host._records.front().front(), 's');
    // Apart from each computer's spotted maps, the battles are the same.
    std::vector<std::string> a;
    std::vector<std::string> b;
    for (const std::string &line : TextLines(BattleText(*_engine)))
        if (!IsSpottedLine(line)) a.push_back(line);
    for (const std::string &line : TextLines(BattleText(fresh)))
        if (!IsSpottedLine(line)) b.push_back(line);
    EXPECT_EQ(a, b);
}

} // namespace
