// The multi-player layer's record and replay: the record file, the replay on timer 5 and its
// breaking off, and the message log of e-mail and hot-seat play.
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "gr/Draw.h"
#include "zrk/ModemMServices.h"
#include "zrk/ModemRecord.h"

#include <QKeyEvent>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *MessageLogPath = "Saves/pbemail.yyy";

// What a replayed record shows on the window.
class WindowView : public modem::View
{
public:
    explicit WindowView(ApplWindow &window)
        : _window(window)
    {}
    void RefreshHex(HexCoord hex) override { _window.RedrawHexAndPanel(hex._x, hex._y); }
    void RedrawHex(HexCoord hex) override
    {
        if (Draw *view = _window.MapView()) view->RedrawHex(hex._x, hex._y);
    }
    void ShowActionHex(HexCoord hex) override { _window.ShowActionHex(hex._x, hex._y, false); }
    void RedrawLine(HexCoord from, HexCoord to) override
    {
        _window.ShowFireLine(from._x, from._y, to._x, to._y);
    }
    void FireEffects(const Item *item, DirectionSet facing, HexCoord from, HexCoord to) override
    {
        _window.FireEffects(item, facing, from._x, from._y, to._x, to._y);
    }
    void MeleeEffects(HexCoord hex) override { _window.MeleeEffects(hex._x, hex._y); }
    void ExplosionEffects(HexCoord hex) override
    {
        _window.ExplosionEffects(nullptr, hex._x, hex._y);
    }
    void ObjectiveChanged(HexCoord hex) override { _window.RedrawHexAndPanel(hex._x, hex._y); }

private:
    ApplWindow &_window;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The message log

bool ModemMenu::OpenMessageLog(bool append)
{
    XC_TRACE(TraceLevel);
    const std::string path = RealPath(MessageLogPath);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    if (_log) _log->flush();
    _log.reset();
    if (!append) (void)std::remove(path.c_str());
    // The turn's messages are readable by their owner alone, whatever the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    const bool made = fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    if (fd >= 0) ::close(fd);
    auto out = std::make_unique<std::ofstream>(path, append ? std::ios::out | std::ios::app
                                                            : std::ios::out | std::ios::trunc);
    if (!made || !out->is_open()) {
        XC_LOG(LogToErrorLog, true, LogError, OpenErrorId, "%s file open error", MessageLogPath);
        return false;
    }
    SetLog(std::move(out));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Recording

bool ModemMenu::OpenLogFile()
{
    return ::OpenLogFile(this, _log);
}

void ModemMenu::StartRecording()
{
    XC_TRACE(TraceLevel);
    if (!OpenLogFile()) return;
    _mode = ModeRecord;
    _side = modem::RecordingSide(*Engine());
    _same_side_as_host = false;
    if (modem::HasBattle(*Engine())) SendAll();
}

// ---------------------------------------------------------------------------------------------
// Replay

bool ModemMenu::ModemReplay(const QString &path)
{
    return _services->_replay.Start(OpenReplayFile(path), Delay(-1));
}

void ModemMenu::ReplayTimeout()
{
    _services->_replay.Timeout();
}

void ModemMenu::ContinueReplay(bool paced)
{
    _services->_replay.Continue(paced ? modem::ReplayPause('x', Delay(-1)) : 0);
}

void ModemMenu::NackData()
{
    _services->_replay.Nack();
}

void ModemMenu::OnModemRestart()
{
    _services->_replay.Restart();
}

void ModemMenu::OnKeyDown(int key)
{
    OptionsMenu::OnKeyDown(key);
    if (key == Qt::Key_Escape) _services->_replay.Escape(false);
}

void ModemMenu::keyPressEvent(QKeyEvent *event)
{
    // Esc is no key of the frame's: it reaches the window when nothing else took it.
    if (event->key() == Qt::Key_Escape && IsReplaying()) {
        if (!event->isAutoRepeat()) OnKeyDown(Qt::Key_Escape);
        event->accept();
        return;
    }
    OptionsMenu::keyPressEvent(event);
}

void ModemMenu::Services::ReplayBridge::SetReplayTimer(int milliseconds)
{
    _menu.SetTimer(ReplayTimer, milliseconds);
}

void ModemMenu::Services::ReplayBridge::KillReplayTimer()
{
    _menu.KillTimer(ReplayTimer);
}

void ModemMenu::Services::ReplayBridge::WaitCursor(bool on)
{
    if (on) {
        if (!_menu._saved_cursor) _menu._saved_cursor = _menu.cursor();
        _menu.setCursor(Qt::WaitCursor);
        return;
    }
    if (_menu._saved_cursor) {
        _menu.setCursor(*_menu._saved_cursor);
        _menu._saved_cursor.reset();
    }
}

void ModemMenu::Services::ReplayBridge::ShowObjectives(bool show)
{
    if (Draw *view = _menu.MapView()) view->SetShowObjectives(show);
}

modem::Outcome ModemMenu::Services::ReplayBridge::Dispatch(const std::string &record)
{
    XC_TRACE(TraceLevel);
    WindowView view(_menu);
    modem::Receiver receiver;
    receiver._side = _menu._side;
    receiver._same_side_as_host = _menu._same_side_as_host;
    receiver._in_replay = true;
    receiver._scroll_to_enemy = _menu._scroll_to_enemy;
    receiver._shows_objectives = false;
    const modem::Applied done = modem::Applier(*_menu.Engine(), view).Apply(record, receiver);
    if (done._outcome == modem::Outcome::Reject) {
        XC_LOG(LogToEngineLog, false, LogWarning, 4, "replay record '%c' refused: %s",
               done._message._code != '\0' ? done._message._code : '?', done._error.c_str());
        return done._outcome;
    }
    if (done._modified) _menu.SetModified(true);
    if (done._side >= 0) {
        _menu._side = done._side;
        if (done._swap_lists) _menu._players.Swap();
    }
    if (done._startup) (void)_menu.Startup();
    if (const auto *timer = std::get_if<modem::TimerFields>(&done._message._fields);
        timer != nullptr && done._message._code == 'A')
        _menu.ReadTimer(*timer);
    if (done._message._code == 'z') _menu.ReadTimerWarning();
    if (done._advance) (void)_menu.AdvanceNext(false);
    return done._outcome;
}
