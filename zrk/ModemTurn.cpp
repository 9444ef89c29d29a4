// The turn services of the multi-player layer: termination bids, the turn timer, chat lines and the
// state an e-mail battle carries.

#include "zrk/ModemTurn.h"

#include "common/addons/lib/CountingStreamBuffer.h"
#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "src/Base/Phase.h"
#include "src/Base/Side.h"
#include "src/Scenario/Scenario.h"
#include "zrk/ModemText.h"

#include <openssl/crypto.h>

#include <charconv>
#include <sstream>
#include <utility>

namespace modem {

// ---------------------------------------------------------------- victory levels and bids

VictoryStanding CurrentVictoryLevel(const Control &engine)
{
    return VictoryStanding{engine._pdata._first_side, engine.VictoryLevel()};
}

std::string VictoryLevelName(int side, int level)
{
    // The range is checked before SideVictoryText is asked, so NoBid (-1) or a level of 5 falls
    // through to the bare side word; there, a side other than 0 reads as Confederate.
    if (level >= 0 && level < VictoryLevelCount) return SideVictoryText(side, level).Text();
    return side == 0 ? "Union " : "Confederate ";
}

std::vector<std::string> BidChoices(int side)
{
    std::vector<std::string> rows{"No Bid"};
    for (int level = 0; level < VictoryLevelCount; ++level)
        rows.push_back(VictoryLevelName(side, level));
    return rows;
}

int CampaignResult(int first_side, int level, int result)
{
    if (level < 0 || level >= VictoryLevelCount) return result;
    // Levels count from the first side's view, so the scale is mirrored for the Confederacy: level
    // 1 becomes 3, 4 becomes 0, and the middle level 2 stays 2.
    return first_side == 0 ? level : VictoryLevelCount - 1 - level;
}

void EndAtNextAdvance(Phase &phase, int side)
{
    XC_TRACE(TraceLevel);
    // The closing phase is built apart and assigned at the end, because its date and turn are read
    // from the phase it replaces. On turn 7 it gets turn 7 and last turn 7, which leaves no later
    // turn to play.
    Phase end(phase.GetDate(), OtherSide(side), MeleePhase);
    end.SetTurn(phase.Turn());
    end.SetLastTurn(phase.Turn());
    phase.Assign(end);
}

// ---------------------------------------------------------------- turn timer

int ClampTimerMinutes(long long minutes)
{
    if (minutes < 0) return 0;
    if (minutes > MaxTimerMinutes) return MaxTimerMinutes;
    return static_cast<int>(minutes);
}

int TimerMinutesFromText(std::string_view text)
{
    const auto blank = [](char c) {
        return c == ' ' || c == '\t';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is dropped here. A
    // lone "+" leaves an empty text, which counts as no number and gives 0.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long minutes = 0;
    const auto [at, fault] = std::from_chars(text.data(), text.data() + text.size(), minutes);
    // On overflow from_chars leaves `minutes` at 0, so the sign decides: a huge positive number
    // gives MaxTimerMinutes, a huge negative one 0. The text can't be empty here, since overflow
    // needs digits.
    if (fault == std::errc::result_out_of_range) return text.front() == '-' ? 0 : MaxTimerMinutes;
    // The number must reach the end of the text: "12a" gives 0, not 12.
    if (fault != std::errc() || at != text.data() + text.size()) return 0;
    return ClampTimerMinutes(minutes);
}

std::string TimerMessage(int minutes)
{
    if (minutes == 0) return "Timer has been canceled";
    return "Timer has been set to " + std::to_string(minutes) + " minutes";
}

TurnTimer::TurnTimer(TurnTimerHost &host)
    : _host(host)
{}

void TurnTimer::SetIcon(int icon)
{
    // The copy kept here is what Timeout reads to tell the first expiry from the second, so icon
    // changes must go through this method.
    _icon = icon;
    _host.SetIcon(icon);
}

void TurnTimer::Start(int mode, bool local_control, bool commander_control, int minutes)
{
    XC_TRACE(TraceLevel);
    // The old timer goes first in every case, so mode 0, a remote Commander or 0 minutes leave
    // none running from the phase before.
    _host.KillTurnTimer();
    if (mode == 0) {
        SetIcon(IconNone);
        return;
    }
    // Replacing a warning icon also rearms the two-stage expiry: the next Timeout warns again
    // instead of forcing the advance.
    SetIcon(local_control ? IconLocalControl : IconRemoteControl);
    minutes = ClampTimerMinutes(minutes);
    // The warning minute is taken off here and added back by Timeout: 10 minutes run 540000 ms to
    // the warning and 60000 ms more to the forced advance; 1 minute gives a first stage of 0 ms.
    // The clamp above keeps the product within 86400000, which fits an int.
    if (commander_control && minutes != 0)
        _host.SetTurnTimer(minutes * 60000 - TimerWarningMilliseconds);
}

void TurnTimer::Timeout(bool local_control)
{
    XC_TRACE(TraceLevel);
    _host.KillTurnTimer();
    // The icon is the state of the timer. Without a warning shown this is the first expiry: show
    // it, run the last minute and tell the others. With one shown, including one set by Warning,
    // the phase is advanced by force.
    if (_icon != IconWarningLocal && _icon != IconWarningRemote) {
        SetIcon(local_control ? IconWarningLocal : IconWarningRemote);
        _host.SetTurnTimer(TimerWarningMilliseconds);
        _host.SendTimerWarning();
        return;
    }
    _host.ForceAdvance();
}

void TurnTimer::Warning(bool local_control)
{
    SetIcon(local_control ? IconWarningLocal : IconWarningRemote);
}

// ---------------------------------------------------------------- chat

std::string BuildChatLine(std::string_view name, std::string_view text, bool side_only)
{
    if (text.size() > MaxChatText) {
        // Cut before the character the limit falls in, never inside it (the text is UTF-8).
        size_t cut = MaxChatText;
        // UTF-8 continuation bytes have the form 10xxxxxx, which the mask tests. If a three-byte
        // character starts at byte 1022, text[1023] is a continuation byte, so the cut moves back
        // to 1022 and the whole character is left out. The limit covers the text alone; name and
        // punctuation come on top.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text = text.substr(0, cut);
    }
    std::string line;
    if (side_only)
        line.append("(").append(name).append("): ");
    else
        line.append(name).append(": ");
    line.append(text);
    return line;
}

std::string AppendChatLog(std::string_view log, std::string_view line)
{
    std::string text(log);
    if (!text.empty()) text += "\r\n";
    text += line;
    // The oldest bytes are dropped from the front, so the newest line survives.
    if (text.size() > MaxChatText) text.erase(0, text.size() - MaxChatText);
    // Names and lines are UTF-8: a character cut in two at the start goes whole.
    size_t cut = 0;
    // If the erase took one byte of a three-byte character, the two continuation bytes left over
    // are skipped here, and the log ends up slightly under the limit.
    while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        ++cut;
    text.erase(0, cut);
    return text;
}

std::vector<unsigned> ChatRecipients(bool side_only, const std::vector<unsigned> &own_side,
                                     unsigned local_id)
{
    if (!side_only) return {0};
    std::vector<unsigned> ids;
    for (const unsigned id : own_side) {
        // An id of 0 would address everyone and so show a side-only line to the other side. The
        // list may come out empty, which means no recipient, unlike the {0} above.
        if (id != local_id && id != 0) ids.push_back(id);
    }
    return ids;
}

// ---------------------------------------------------------------- the e-mail turn

bool UsePemx(int mode, bool encrypt, bool pemx_loaded, bool campaign)
{
    return mode == 3 && (encrypt || pemx_loaded) && !campaign;
}

void CommitEmailFile(const EmailFile &file, EmailState &state)
{
    XC_TRACE(TraceLevel);
    state._completed = false;
    state._pemx_loaded = file._enciphered;
    state._passwords = file._passwords;
    // The bids change places on reading: the first in the header is taken as the opponent's, the
    // second as the reader's own.
    state._opponent_bid = file._header._first_bid;
    state._bid = file._header._second_bid;
    state._side = file._header._side;
    SetRandomSeed(file._seed);
    if (_email_seed_observer) _email_seed_observer(file._seed);
}

EmailRead ReadEmailTurn(std::istream &in, std::string_view key, EmailState &state, EmailFile &file)
{
    EmailFile read;
    EmailRead result = ReadEmailFile(in, key, read);
    if (!result) return result;
    // The commit reads the fields of `read`, so it must come before the move below empties them.
    CommitEmailFile(read, state);
    file = std::move(read);
    return result;
}

bool NeedsPassword(const EmailState &state)
{
    // The side is checked before it is used as an index into the two password lines.
    return state._pemx_loaded && state._side >= 0 && state._side <= 1 &&
           !state._passwords[static_cast<size_t>(state._side)].empty();
}

bool SetLocalPassword(EmailState &state, const AskPassword &ask)
{
    if (state._side < 0 || state._side > 1) return false;
    std::string &stored = state._passwords[static_cast<size_t>(state._side)];
    if (!stored.empty()) return true;
    std::string typed;
    if (!ask || !ask(state._side, typed)) return false;
    std::string hashed = HashPassword(typed);
    OPENSSL_cleanse(typed.data(), typed.size());
    // An empty hash for a non-empty entry means hashing failed; the stored line then stays empty,
    // so the player is asked again next time.
    if (hashed.empty() && !typed.empty()) return false;
    stored = std::move(hashed);
    return true;
}

bool VerifyPassword(EmailState &state, const AskPassword &ask)
{
    if (!NeedsPassword(state)) return true;
    std::string typed;
    // A missing callback and a cancelled dialog both count as a failed check, and CheckPassword is
    // then not called.
    const bool asked = ask && ask(state._side, typed);
    const bool good =
        asked && CheckPassword(state._passwords[static_cast<size_t>(state._side)], typed);
    OPENSSL_cleanse(typed.data(), typed.size());
    if (!good) state._completed = true;
    return good;
}

void BeginEmailTurn(Control &engine, EmailState &state, int mode)
{
    XC_TRACE(TraceLevel);
    // The first flag is saved before it is overwritten. This is a plain exchange, so a second call
    // for the same turn would undo it.
    const bool union_fog = engine.HasFogOfWar(0);
    engine.SetFogOfWar(0, engine.HasFogOfWar(1));
    engine.SetFogOfWar(1, union_fog);
    state._completed = mode == 3 && state._side != engine.CurrentSide();
}

bool ReadBattleKeeping(Control &engine, std::string_view state, int &line)
{
    XC_TRACE(TraceLevel);
    const bool flagged = _read_error;
    std::string kept;
    // The battle held is kept as text for the way back. With no map loaded, or if the engine can't
    // write its state, `kept` stays empty and a failed read has nothing to restore.
    if (engine.Width() > 0) {
        std::ostringstream out;
        if (engine.Write(out)) kept = out.str();
    }
    const auto read = [&engine](std::string_view text, int &reached) {
        std::istringstream stream{std::string(text)};
        CountingStreamBuffer counted(stream.rdbuf());
        std::istream in(&counted);
        // The flag is cleared before both reads, so an error left by the first can't carry over
        // into the restoring one.
        _read_error = false;
        const bool done = engine.Read(in, true);
        reached = counted.ReportLine();
        return done;
    };
    const bool done = read(state, line);
    // The restoring read reports its line into `ignored`, so the caller's `line` still points at
    // the failure in the new text.
    if (!done && !kept.empty()) {
        int ignored = 0;
        (void)read(kept, ignored);
    }
    _read_error = flagged;
    // The battle is loaded: the map view draws its forces from here on, also in the turn's start
    // that runs before the file layer's own read of the e-mail file returns.
    if (done) _game_ready = true;
    return done;
}

EmailFile EmailFileFor(const EmailState &state, bool enciphered, bool writer_acts,
                       std::string battle, std::string log)
{
    EmailFile file;
    file._enciphered = enciphered;
    if (enciphered) {
        file._passwords = state._passwords;
        // Legacy lines are hashed in the file's copy; the state keeps its lines as they were.
        HashLegacyPasswords(file._passwords);
    }
    file._header = EmailHeaderFor(writer_acts, state._side, state._bid, state._opponent_bid);
    file._battle = std::move(battle);
    file._log = std::move(log);
    return file;
}

bool WriteEmailTurn(std::ostream &out, EmailState &state, const Control &engine, std::string log,
                    const EmailWriteContext &context, const AskPassword &ask)
{
    XC_TRACE(TraceLevel);
    const bool enciphered =
        UsePemx(context._mode, context._encrypt, state._pemx_loaded, context._campaign);
    // This must run before EmailFileFor copies the passwords, or a newly typed one would be
    // missing from the file.
    if (enciphered) (void)SetLocalPassword(state, ask);
    std::ostringstream battle;
    // The battle goes to a buffer first, so if the engine fails here, nothing has been written to
    // `out`.
    if (!engine.Write(battle)) return false;
    return WriteEmailFile(
        out, EmailFileFor(state, enciphered, context._writer_acts, battle.str(), std::move(log)),
        context._key);
}

EmailWriteNotice NoticeAfterWriting(int mode, bool completed, int side, int side_to_move,
                                    bool stream_good, bool local_control, bool acts_for_remote,
                                    bool campaign)
{
    // The end of the game is tested first and is reported whatever the stream's state or who has
    // control.
    if (mode == 3 && completed && side != side_to_move) return EmailWriteNotice::EndOfGame;
    if (!stream_good || mode != 3 || local_control || acts_for_remote)
        return EmailWriteNotice::None;
    return campaign ? EmailWriteNotice::CampaignMail : EmailWriteNotice::ReadyToMail;
}

std::string HotSeatGreeting(int side)
{
    return side == 1 ? "Ready for Confederate player" : "Ready for Union player";
}

// ---------------------------------------------------------------- the replay question

std::string ReplayQuestion(int side)
{
    return std::string("Do you want to see the ") + SideName(OtherSide(side)) + " battle replay?";
}

ReplayAction ReplayQuestionAction(ReplayAnswer answer, int mode, bool campaign)
{
    switch (answer) {
    case ReplayAnswer::Yes:
        return ReplayAction::Replay;
    case ReplayAnswer::No:
        return ReplayAction::MusicAndStart;
    case ReplayAnswer::Cancel:
        // The campaign is tested before the mode, so Cancel closes a campaign battle in hot-seat
        // play too.
        if (campaign) return ReplayAction::CloseCampaign;
        return mode == 5 ? ReplayAction::Start : ReplayAction::Nothing;
    }
    return ReplayAction::Nothing;
}

int ReplayPause(char code, int replay_delay)
{
    // The division drops the remainder: a delay of 1001 gives a wait of 500.
    return IsPacedCode(code) ? replay_delay / 2 : 0;
}

} // namespace modem
