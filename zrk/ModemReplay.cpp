// Records a game's messages to a file and replays them, paced by the window's timer.

#include "zrk/ModemReplay.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "zrk/ModemFile.h"
#include "zrk/ModemTurn.h"

#include <istream>
#include <ostream>
#include <utility>
#include <vector>

namespace modem {

// ---------------------------------------------------------------- recording

void RecordLog::Open(std::unique_ptr<std::ostream> out, std::string name)
{
    // The new name and a cleared flag go with the new stream, so each file opened reports its own
    // first failure. `Close` leaves both as they are, and `Reported` still answers for the last
    // file after it is closed.
    _out = std::move(out);
    _name = std::move(name);
    _reported = false;
}

void RecordLog::Close()
{
    if (_out != nullptr) _out->flush();
    _out.reset();
}

bool RecordLog::Write(std::string_view text)
{
    if (_out == nullptr) return false;
    if (WriteRecord(*_out, text)) return true;
    // `_reported` stays set until the next `Open`: a file that fails on ten records gives ten
    // false returns but one error report.
    if (!_reported) {
        _reported = true;
        (void)XC_FILE_ERROR(108, _name, "file write error");
    }
    return false;
}

bool RecordLog::WriteAll(const Control &engine, int side)
{
    const std::vector<std::string> texts = Texts(engine).All(side);
    // `Texts::All` returns an empty list when the engine could not write its state. Without this
    // test the loop would run zero times and the call would count as written.
    if (texts.empty()) return false;
    bool written = true;
    for (const std::string &text : texts)
        written = Write(text) && written;
    return written;
}

bool HasBattle(const Control &engine)
{
    return !engine._map_file.IsEmpty() && engine.Width() > 0 && engine.Height() > 0;
}

void BeginRecording(RecordLog &log, const Control &engine, int side)
{
    if (HasBattle(engine)) (void)log.WriteAll(engine, side);
}

int RecordingSide(const Control &engine)
{
    return engine.HasFogOfWar(0) ? 1 : 0;
}

// ---------------------------------------------------------------- replay

ReplayPlayer::ReplayPlayer(ReplayHost &host)
    : _host(host)
    , _in(_own_in)
    , _show_reports(_own_show_reports)
{}

// `_in` and `_show_reports` refer to the caller's own objects here, so those must outlive the
// player, and a stream closed by the player is closed for the caller too.
ReplayPlayer::ReplayPlayer(ReplayHost &host, std::unique_ptr<std::istream> &in, bool &show_reports)
    : _host(host)
    , _in(in)
    , _show_reports(show_reports)
{}

bool ReplayPlayer::Start(std::unique_ptr<std::istream> in, int replay_delay)
{
    XC_TRACE(TraceLevel);
    _show_reports = true;
    // The old replay is dropped before the new stream is tested, so a failed start leaves no
    // replay open rather than the former one still running.
    _in.reset();
    _in_replay = false;
    if (in == nullptr || !in->good()) {
        MessageBoxX("Error opening replay file", "Replay Error", MB_OK);
        return false;
    }
    _in = std::move(in);
    _delay = replay_delay;
    _host.SetReportTime(replay_delay);
    _host.ShowObjectives(false);
    _host.SetReplayTimer(0);
    _in_replay = true;
    return true;
}

void ReplayPlayer::RestoreCursor()
{
    if (!_saved_cursor) return;
    _saved_cursor = false;
    _host.WaitCursor(false);
}

void ReplayPlayer::Timeout()
{
    XC_TRACE(TraceLevel);
    RestoreCursor();
    Step();
}

void ReplayPlayer::Step()
{
    std::string record;
    const RecordRead read = _in != nullptr ? ReadRecord(*_in, record) : RecordRead::End;
    switch (read) {
    case RecordRead::Record:
        // An empty record is an end mark, not a gap to skip: it falls through to `End` although
        // the stream may hold more.
        if (!record.empty()) {
            const Outcome outcome = _host.Dispatch(record);
            // The host has armed the next step itself in this case; going on to the outcome would
            // set the timer a second time.
            if (_host.DispatchContinues()) return;
            switch (outcome) {
            case Outcome::Continue:
                Continue(0);
                return;
            case Outcome::Paced:
                Continue(ReplayPause(record.front(), _delay));
                return;
            case Outcome::Reject:
                Nack();
                return;
            }
            return;
        }
        End();
        return;
    case RecordRead::TooLong:
        // A record past the cap is bad data, not a reason to exhaust memory.
        Nack();
        return;
    case RecordRead::End:
        End();
        return;
    }
}

void ReplayPlayer::End()
{
    XC_TRACE(TraceLevel);
    MessageBoxX("End of Battle Replay", "Replay Message", MB_OK);
    // Reports are off only after `CancelReports`, which set the report time to 0, so the normal
    // time has to be brought back.
    if (!_show_reports) _host.RestoreReportTime();
    Close();
    const int mode = _host.Mode();
    if (mode == 3 || mode == 5) {
        _host.ShowObjectives(true);
        _host.StartLocalTurn();
    }
}

void ReplayPlayer::Close()
{
    _in.reset();
    _in_replay = false;
}

void ReplayPlayer::Continue(int delay)
{
    const int mode = _host.Mode();
    if (mode == 1 || mode == 2 || _in == nullptr) return;
    // The flag keeps a second paced step from storing the wait cursor as the one to go back to. A
    // delay of 0 leaves the cursor alone.
    if (delay > 0 && !_saved_cursor) {
        _host.WaitCursor(true);
        _saved_cursor = true;
    }
    _host.SetReplayTimer(delay);
}

void ReplayPlayer::Nack()
{
    XC_TRACE(TraceLevel);
    const int mode = _host.Mode();
    if (mode == 1 || mode == 2) return;
    Close();
    _host.SetReplayTimer(0);
    XC_LOG(LogToErrorLog, true, LogError, 4, "%s:%s", "Replay Error",
           "Error reading from replay file");
}

void ReplayPlayer::Escape(bool auto_repeat)
{
    XC_TRACE(TraceLevel);
    if (auto_repeat || _in == nullptr) return;
    RestoreCursor();
    _host.KillReplayTimer();
    if (!_show_reports) _host.RestoreReportTime();
    // Outside modes 3 and 5 the stream stays open with its timer killed, which is what lets
    // `Restart` go on later.
    const int mode = _host.Mode();
    if (mode == 3 || mode == 5) {
        Close();
        _host.ShowObjectives(true);
        _host.StartLocalTurn();
    }
}

void ReplayPlayer::Restart()
{
    if (_host.Mode() != 0) {
        _host.ErrorMessage("Restart cannot be used when special mode is on");
        return;
    }
    if (_in == nullptr) {
        _host.ErrorMessage("No replay file is currently open");
        return;
    }
    // Nothing is rewound: the replay goes on with the next unread record.
    Continue(0);
}

void ReplayPlayer::CancelReports()
{
    _show_reports = false;
    _host.SetReportTime(0);
}

} // namespace modem
