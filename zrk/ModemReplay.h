#pragma once
// Record and replay of the multi-player layer, free of Qt: the record log that writes every
// message as a record and tells once when the file stops taking them, and the replay player that
// reads one record per tick of the window's timer 5, hands it to the message dispatcher and paces
// the next tick by what the dispatcher made of it. The window (`ModemMenu`) owns the files, the
// timer, the cursor and the boxes, and reaches them here through `ReplayHost`.

#include "zrk/ModemText.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace modem {

// ---- recording

// The message log or a ".btr" file being written. A record that fails to write is reported once
// (error log, id 108, "%s file write error" with the file's name) rather than silently missing.
class RecordLog
{
public:
    // The stream to write to and its name for the report; null closes the log.
    void Open(std::unique_ptr<std::ostream> out, std::string name);
    void Close();
    [[nodiscard]] bool IsOpen() const { return _out != nullptr; }
    // Appends the record; false when it was not written (no log, a "|" in the text, a failed
    // stream).
    bool Write(std::string_view text);
    // Records the whole state (the first record of a recording with a battle loaded); false when
    // the engine cannot write its state or the record was not written.
    bool WriteAll(const Control &engine, int side);
    [[nodiscard]] bool Reported() const { return _reported; }

private:
    std::unique_ptr<std::ostream> _out;
    std::string _name;
    bool _reported = false;
};

// A battle is loaded (a recording then starts with the whole state).
[[nodiscard]] bool HasBattle(const Control &engine);
// Starts recording into the log: the whole state first when a battle is loaded.
void BeginRecording(RecordLog &log, const Control &engine, int side);
// The side a recording is made for: the Confederacy when the Union plays with fog of war.
int RecordingSide(const Control &engine);

// ---- replay

// What the replay needs of the window.
class ReplayHost
{
public:
    virtual ~ReplayHost() = default;
    virtual int Mode() const = 0;
    // Window timer 5.
    virtual void SetReplayTimer(int milliseconds) = 0;
    virtual void KillReplayTimer() = 0;
    // The wait cursor on, keeping the cursor before it; off, putting that one back.
    virtual void WaitCursor(bool on) = 0;
    virtual void SetReportTime(int milliseconds) = 0;
    virtual void RestoreReportTime() = 0;
    virtual void ShowObjectives(bool show) = 0;
    // `ModemMenu::ReadMessage` on one record; the outcome paces the next step.
    virtual Outcome Dispatch(const std::string &record) = 0;
    // The dispatcher arms the next step itself (ContinueReplay, NackData): the player then
    // leaves the outcome to it.
    virtual bool DispatchContinues() const { return false; }
    // `ModemMenu::EmailBattleStart` with new turn and without centring.
    virtual void StartLocalTurn() = 0;
    // The status line (`ApplWindow::ErrorMessage`).
    virtual void ErrorMessage(const char *text) = 0;
};

class ReplayPlayer
{
public:
    explicit ReplayPlayer(ReplayHost &host);
    // Playing from the window's own replay stream and report flag, so that the window's
    // questions (is a replay open, are reports shown) see what the player does.
    ReplayPlayer(ReplayHost &host, std::unique_ptr<std::istream> &in, bool &show_reports);

    // `ModemMenu::ModemReplay`: a stream that did not open gives "Error opening replay file"
    // ("Replay Error") and false; else reports on, the report time the replay delay, objectives
    // hidden, timer 5 at 0 ms and the global replay flag set.
    bool Start(std::unique_ptr<std::istream> in, int replay_delay);
    // Timer 5 expired (the window killed it): the cursor back, then one record.
    void Timeout();
    // `ModemMenu::ContinueReplay`: arms the next step unless in network play or closed.
    void Continue(int delay);
    // `ModemMenu::NackData`: the replay stops with "Replay Error" / "Error reading from replay
    // file"; the next tick ends it as the end of the records does.
    void Nack();
    // Esc (not an auto-repeat) while a replay is open: in e-mail and hot-seat play the replay
    // ends and the local turn starts; elsewhere it pauses.
    void Escape(bool auto_repeat);
    // "Restart Replay".
    void Restart();
    // Cancel in a replay's report box: no more reports for this replay, report time 0.
    void CancelReports();

    [[nodiscard]] bool IsReplaying() const { return _in != nullptr; }
    [[nodiscard]] bool ShowsReports() const { return _show_reports; }

private:
    void Step();
    void End();
    void Close();
    void RestoreCursor();

    ReplayHost &_host;
    std::unique_ptr<std::istream> _own_in;
    bool _own_show_reports = true;
    std::unique_ptr<std::istream> &_in;
    bool &_show_reports;
    int _delay = 0;
    bool _saved_cursor = false;
};

} // namespace modem
