// The multi-player layer's battle files: the e-mail and hot-seat file (".bte", ".btt") and the
// network-game save (".btx"). The readers check a whole file before anything of the window
// changes; the battle read from an e-mail file is kept in memory, never written deciphered.
#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "common/platform/UiHooks.h"
#include "gr/Draw.h"
#include "src/Base/Side.h"
#include "zrk/ModemMServices.h"
#include "zrk/ScrollPause.h"
#include "zrk/Zrk.h"

#include <QString>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace {

constexpr const char *EmailName = "e-mail";

modem::ReplayAnswer AnswerOf(int button)
{
    if (button == IDYES) return modem::ReplayAnswer::Yes;
    if (button == IDNO) return modem::ReplayAnswer::No;
    return modem::ReplayAnswer::Cancel;
}

} // namespace

bool ModemMenu::UsePemx() const
{
    return modem::UsePemx(_mode, IsOptionSet("encrypt"), _pemx_loaded, IsCampaignGame());
}

bool ModemMenu::EmailPassword()
{
    modem::EmailState state = Services::EmailState(*this);
    const bool done = modem::SetLocalPassword(
        state, [this](int side, std::string &typed) { return AskKey(side, typed); });
    Services::Keep(*this, state);
    return done;
}

bool ModemMenu::EmailVerify()
{
    modem::EmailState state = Services::EmailState(*this);
    const bool good = modem::VerifyPassword(
        state, [this](int side, std::string &typed) { return AskKey(side, typed); });
    Services::Keep(*this, state);
    return good;
}

// ---------------------------------------------------------------------------------------------
// Writing

bool ModemMenu::EmailWrite(std::ostream &out)
{
    XC_TRACE(TraceLevel);
    _services->_write_notice = modem::EmailWriteNotice::None;
    // The turn's messages as the log holds them: every record written so far.
    std::string log;
    bool log_good = true;
    if (_log) {
        _log->flush();
        log_good = _log->good();
    }
    if (log_good) {
        std::ifstream in(RealPath(MessageLogName), std::ios::binary);
        if (!in.is_open()) {
            (void)XC_FILE_ERROR(OpenErrorId, MessageLogName, "file open error");
            log_good = false;
        } else {
            log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            log_good = !in.bad();
        }
    }
    if (!log_good) {
        XC_LOG(LogToErrorLog, true, LogError, DataErrorId, "%s file data write error", EmailName);
        return false;
    }

    const bool acts_for_remote = PbemActsForRemote();
    const bool local_control = HasLocalControl();
    modem::EmailWriteContext context;
    context._mode = _mode;
    context._encrypt = IsOptionSet("encrypt");
    context._campaign = IsCampaignGame();
    context._writer_acts = local_control || acts_for_remote;
    context._key = EmailKey();
    modem::EmailState state = Services::EmailState(*this);
    const bool written =
        modem::WriteEmailTurn(out, state, *Engine(), std::move(log), context,
                              [this](int side, std::string &typed) { return AskKey(side, typed); });
    // The local password, when one was asked, is kept as its hash.
    Services::Keep(*this, state);
    if (!written) {
        XC_LOG(LogToErrorLog, true, LogError, DataErrorId, "%s file data write error", EmailName);
        return false;
    }

    XC_DETAIL("e-mail battle file written for side %d", _side);
    // The battle is written into memory first and saved after: the player is told once the file
    // is there (DocumentWritten).
    _services->_write_notice =
        modem::NoticeAfterWriting(_mode, _completed, _side, Engine()->CurrentSide(), out.good(),
                                  local_control, acts_for_remote, IsCampaignGame());
    return out.good();
}

void ModemMenu::DocumentWritten(bool saved)
{
    OptionsMenu::DocumentWritten(saved);
    const modem::EmailWriteNotice notice =
        std::exchange(_services->_write_notice, modem::EmailWriteNotice::None);
    // A file that did not reach the disk is no file to mail.
    if (!saved) return;
    switch (notice) {
    case modem::EmailWriteNotice::EndOfGame:
        ShowMessageBox("End of Play-by-Email game", "PBEM Message", MB_OK);
        break;
    case modem::EmailWriteNotice::ReadyToMail:
        ShowMessageBox("Battle file is ready to be E-Mailed to your opponent", "PBEM Message",
                       MB_OK);
        break;
    case modem::EmailWriteNotice::CampaignMail:
        _campaign_mail_state = 2;
        break;
    case modem::EmailWriteNotice::None:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

bool ModemMenu::EmailRead(std::istream &in)
{
    XC_TRACE(TraceLevel);
    const EdgeScrollPause pause;
    // Check, then commit: a file that does not read whole changes nothing.
    modem::EmailFile file;
    const modem::EmailRead read = modem::ReadEmailFile(in, EmailKey(), file);
    if (!read) {
        // Read from a file, the failure is the file's: its reader reports it once, naming the
        // file, at the line this reader stopped at (or the last one, when the file ended first).
        if (auto *counted = dynamic_cast<CountingStreamBuffer *>(in.rdbuf())) {
            counted->_error_line = std::min(read._line, counted->Line());
            return false;
        }
        XC_LOG(LogToErrorLog, true, LogError, DataErrorId,
               "%s file data error, at or before line %d", EmailName, read._line);
        return false;
    }
    modem::EmailState state = Services::EmailState(*this);
    modem::CommitEmailFile(file, state);
    Services::Keep(*this, state);

    if (!EmailVerify()) {
        // A wrong password closes the turn: the title says " (Completed)".
        Reset();
        return false;
    }

    _services->_email_battle = std::move(file._battle);
    _services->_has_email_battle = true;
    if (!OpenMessageLog()) return false;
    *_log << file._log;
    _log->flush();
    const bool log_written = _log->good();
    // Closed until the local turn starts: nothing the replay of that turn sets off is logged.
    SetLog(nullptr);
    if (!log_written) {
        (void)XC_FILE_ERROR(WriteErrorId, MessageLogName, "file write error");
        return false;
    }

    if (_mode == ModeHotSeat) {
        if (IsOptionSet("beep")) SystemBeep();
        ShowMessageBox(modem::HotSeatGreeting(_side).c_str(), "Hot-Seat Play", MB_OK);
    }

    if (file._header._replay == 0) {
        // Saved in the middle of a turn: the same player goes on.
        (void)EmailBattleStart(false, false);
        return true;
    }
    const int button =
        ShowMessageBox(modem::ReplayQuestion(_side).c_str(), "Replay Message", MB_YESNOCANCEL);
    switch (modem::ReplayQuestionAction(AnswerOf(button), _mode, IsCampaignGame())) {
    case modem::ReplayAction::Replay:
        // The local turn starts when the replay ends or is broken off; a log that does not open
        // must not leave the turn unstarted.
        if (!ModemReplay(QString::fromStdString(RealPath(MessageLogName))))
            (void)EmailBattleStart(true, true);
        break;
    case modem::ReplayAction::MusicAndStart:
        PlayRandomMusic();
        (void)EmailBattleStart(true, true);
        break;
    case modem::ReplayAction::Start:
        (void)EmailBattleStart(true, true);
        break;
    case modem::ReplayAction::CloseCampaign:
        _campaign_game = false;
        OnFileExit();
        break;
    case modem::ReplayAction::Nothing:
        break;
    }
    return true;
}

bool ModemMenu::EmailBattleStart(bool new_turn, bool centre)
{
    XC_TRACE(TraceLevel);
    if (_opponent_bid != modem::NoBid)
        ShowMessageBox("Your opponent has placed a PBEM termination bid", "PBEM Message",
                       MB_OK | MB_ICONWARNING);
    if (!_services->_has_email_battle) {
        XC_LOG(LogToErrorLog, true, LogError, OpenErrorId, "%s file open error", EmailName);
        return false;
    }
    Control &engine = *Engine();
    int line = 0;
    if (!modem::ReadBattleKeeping(engine, _services->_email_battle, line)) {
        XC_LOG(LogToErrorLog, true, LogError, DataErrorId,
               "%s file data error, at or before line %d", EmailName, line);
        return false;
    }
    if (!new_turn) {
        (void)ReopenMessageLog();
        (void)Startup();
        return true;
    }
    XC_DETAIL("the local e-mail turn starts for side %d", _side);
    // The log now records this turn, beginning with the whole state.
    if (!OpenMessageLog()) return false;
    const bool union_fog = engine.HasFogOfWar(0);
    engine.SetFogOfWar(0, engine.HasFogOfWar(1));
    engine.SetFogOfWar(1, union_fog);
    if (_email_turn_observer) _email_turn_observer(*this, _services->_email_battle);
    _completed = false;
    SendAll();
    _in_pause = false;
    if (Draw *view = _draw.get()) {
        if (centre) {
            view->ClearHighlight();
            view->ClearRangeHighlight();
            view->Startup();
            const HexCoord middle = engine.ForcesCentre(nullptr);
            GotoHex(middle._x, middle._y, true);
        } else {
            view->RedrawAll();
        }
    }
    setWindowTitle(IsCampaignGame() ? QStringLiteral("Campaign Game")
                                    : QString::fromStdString(engine.Title().Text()));
    (void)NewPhase();
    if (_mode == ModeEmail && _side != engine.CurrentSide()) _completed = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The network-game save

bool ModemMenu::ModemWrite(std::ostream &out)
{
    XC_TRACE(TraceLevel);
    return modem::WriteNetworkSave(out, _side, *Engine(), _key) && out.good();
}

bool ModemMenu::ModemRead(std::istream &in)
{
    XC_TRACE(TraceLevel);
    int side = _side;
    if (!modem::ReadNetworkSave(in, _key, *Engine(), side)) return false;
    if (side != _side) {
        _side = side;
        _players.Swap();
    }
    return true;
}
