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

// ---------------------------------------------------------------------------------------------
// The message log

bool ModemMenu::ReopenMessageLog()
{
    XC_TRACE(TraceLevel);
    const std::string path = RealPath(MessageLogName);
    if (_log) _log->flush();
    _log.reset();
    // Appended to, never followed through a link, and still its owner's alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    bool made = fd >= 0;
    if (made) {
        made = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
        made = ::close(fd) == 0 && made;
    }
    auto out = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::app);
    if (!made || !out->is_open()) {
        (void)XC_FILE_ERROR(OpenErrorId, MessageLogName, "file open error");
        return false;
    }
    SetLog(std::move(out), MessageLogName);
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
    // Esc is no key of the frame's: it reaches the window when nothing else took it, from the
    // map as from the window, and every layer hears it: a replay breaks off, the computer
    // opponent stops.
    if (event->key() == Qt::Key_Escape) {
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
    if (Draw *view = _menu._draw.get()) view->SetShowObjectives(show);
}

modem::Outcome ModemMenu::Services::ReplayBridge::Dispatch(const std::string &record)
{
    // The same dispatcher as the network's: it arms the next step or stops the replay itself.
    return _menu.ReadMessage(record);
}
