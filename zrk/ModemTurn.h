#pragma once
// The turn services of the multi-player layer, free of Qt: termination bids and the victory level
// they are expressed in, the phase that ends the battle once a bid is accepted, the turn timer of
// network play, the chat lines, the state an e-mail battle file carries from turn to turn, and the
// answers to the replay question. The window layer (`ModemMenu`) runs the dialogs and boxes and
// hands these the answers; where they act on the window they go through a small host interface.

#include "zrk/ModemFile.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Control;
class Phase;

namespace modem {

// ---- victory levels and bids

// A bid is a victory level of the first side, 0 to 4, or none.
constexpr int NoBid = -1;
constexpr int VictoryLevelCount = 5;

// The scenario's first side and the engine's victory level for it (bids and levels are always
// expressed for the first side).
struct VictoryStanding
{
    int _side = 0;
    int _level = 0;
};
VictoryStanding CurrentVictoryLevel(const Control &engine);

// The engine's text of the level for the side ("Union Minor Victory", "Draw"); for a level
// outside 0 to 4 the side word and a blank alone.
std::string VictoryLevelName(int side, int level);
// The bid dialog's list: "No Bid", then the five levels of the side; row = bid + 1.
std::vector<std::string> BidChoices(int side);

// The battle result the campaign launcher gets, always for the Union: the level when the first
// side is the Union, 4 - level for the Confederacy; a level outside 0 to 4 keeps the result.
int CampaignResult(int first_side, int level, int result);

// An accepted bid ends the battle at the next phase advance: the date and turn stay, the side
// other than `side` has the Melee phase and the last turn becomes the current turn.
void EndAtNextAdvance(Phase &phase, int side);

// ---- the turn timer of network play

// The status bar's indicator.
constexpr int IconNone = 0;
constexpr int IconLocalControl = 1;
constexpr int IconWarningLocal = 2;
constexpr int IconWarningRemote = 3;
constexpr int IconRemoteControl = 4;

// The last minute of a phase is the warning.
constexpr int TimerWarningMilliseconds = 60000;

// Minutes as the dialog and message 'A' may set them: 0 to MaxTimerMinutes.
int ClampTimerMinutes(long long minutes);
// The dialog's text as a decimal number (blanks around it allowed), clamped; not a number gives 0.
int TimerMinutesFromText(std::string_view text);
// "Timer has been set to N minutes", or "Timer has been canceled" for 0.
std::string TimerMessage(int minutes);

// What the turn timer does to the window.
class TurnTimerHost
{
public:
    virtual ~TurnTimerHost() = default;
    virtual void SetIcon(int icon) = 0;
    // Window timer 6.
    virtual void SetTurnTimer(int milliseconds) = 0;
    virtual void KillTurnTimer() = 0;
    // Message 'z' to every computer.
    virtual void SendTimerWarning() = 0;
    // The chain's AdvanceNext with true: the forced advance.
    virtual void ForceAdvance() = 0;
};

// Only the Commander who has control times the phase; the others see the warning when his 'z'
// comes. The timer keeps the indicator it last set, so a second expiry is the forced advance.
class TurnTimer
{
public:
    explicit TurnTimer(TurnTimerHost &host);

    // A new phase, a mode change, a whole-state message, a player leaving, a timer message.
    void Start(int mode, bool local_control, bool commander_control, int minutes);
    // Timer 6 expired.
    void Timeout(bool local_control);
    // Message 'z'.
    void Warning(bool local_control);

    int Icon() const { return _icon; }

private:
    void SetIcon(int icon);

    TurnTimerHost &_host;
    int _icon = IconNone;
};

// ---- chat

// The longest input line and the longest log the chat window keeps.
constexpr size_t MaxChatText = 1023;

// "(" name "): " text for a line to the sender's side only, else name ": " text; the text is cut
// to at most MaxChatText bytes, at a character's start.
std::string BuildChatLine(std::string_view name, std::string_view text, bool side_only);
// The log with the line added on a line of its own ("\r\n" between), only its last MaxChatText
// characters kept (less a UTF-8 character cut in two at the start).
std::string AppendChatLog(std::string_view log, std::string_view line);
// Who a chat line is sent to: 0 (all) for a plain line; for a side-only line each player of the
// sender's side but the sender, so that the other side's computers never receive it.
std::vector<unsigned> ChatRecipients(bool side_only, const std::vector<unsigned> &own_side,
                                     unsigned local_id);

// ---- the e-mail turn

// What an e-mail battle file carries besides the battle and the log.
struct EmailState
{
    int _side = 0;
    int _bid = NoBid;
    int _opponent_bid = NoBid;
    // Stored lines (hashes, or legacy passwords as read), Union then Confederate.
    std::array<std::string, 2> _passwords;
    bool _completed = false;
    bool _pemx_loaded = false;
};

// The enciphered form is written in e-mail play when the setting "encrypt" is on or the file read
// last was enciphered, never in a campaign battle.
[[nodiscard]] bool UsePemx(int mode, bool encrypt, bool pemx_loaded, bool campaign);

// A file read and checked whole becomes the turn's state: side, bids, passwords and the
// enciphered flag, `_completed` cleared; both players then draw the same dice from the file's
// seed (the linear congruential generator).
// Test observer (unset in the program): the dice seed a committed e-mail file sets.
inline std::function<void(int seed)> _email_seed_observer;
void CommitEmailFile(const EmailFile &file, EmailState &state);
// Check, then commit: the whole file is read and checked first; only a good file changes the
// state (and the dice seed) and is handed out in `file`. A bad one leaves both as they were.
EmailRead ReadEmailTurn(std::istream &in, std::string_view key, EmailState &state, EmailFile &file);
// The password of the side to ask before the turn starts: only for an enciphered file, and only
// when that side has set one.
[[nodiscard]] bool NeedsPassword(const EmailState &state);

// Asks a typed password for a side (the key dialog with that index); false on Cancel.
using AskPassword = std::function<bool(int side, std::string &typed)>;
// `ModemMenu::EmailPassword`: when the local side has no password yet it is asked and stored as a
// hash, never as typed. False when the player cancelled or no hash could be made.
[[nodiscard]] bool SetLocalPassword(EmailState &state, const AskPassword &ask);
// `ModemMenu::EmailVerify`: for an enciphered file whose side has a password, the typed password
// is checked (a hash in constant time, a legacy line as before). A refusal or Cancel closes the
// turn (`_completed`); the caller then resets the window.
[[nodiscard]] bool VerifyPassword(EmailState &state, const AskPassword &ask);

// The engine's part of a new e-mail turn, after the battle was read: the two sides' fog-of-war
// flags exchanged so that the view is the new player's, `_completed` cleared, and in e-mail play
// set again when the turn read is not the reader's.
void BeginEmailTurn(Control &engine, EmailState &state, int mode);

// `ModemMenu::EmailBattleStart`'s read of the battle: the state through the line-counting buffer;
// when it does not read, `line` is the line at or before which it failed and the battle that was
// there is read back, so the engine is left as it was. A battle read counts as loaded (the map
// view draws its forces).
[[nodiscard]] bool ReadBattleKeeping(Control &engine, std::string_view state, int &line);

// The file a writer writes: the header as the writer's situation gives it, the passwords in their
// stored form (legacy lines become hashes) when enciphered.
EmailFile EmailFileFor(const EmailState &state, bool enciphered, bool writer_acts,
                       std::string battle, std::string log);

// What the player is told once an e-mail battle file is written.
enum class EmailWriteNotice {
    None,
    EndOfGame,   // "End of Play-by-Email game"
    ReadyToMail, // "Battle file is ready to be E-Mailed to your opponent"
    CampaignMail // no box: the campaign launcher mails the file (`_campaign_mail_state` 2)
};
// `completed` and the local side against the side to move; the stream's state; whether the
// local player still acts (control, or the opponent's defensive fire).
EmailWriteNotice NoticeAfterWriting(int mode, bool completed, int side, int side_to_move,
                                    bool stream_good, bool local_control, bool acts_for_remote,
                                    bool campaign);
// The hot-seat greeting of the side that plays next.
std::string HotSeatGreeting(int side);

// What decides the form and header of a file written.
struct EmailWriteContext
{
    int _mode = 3;
    // The setting "encrypt".
    bool _encrypt = false;
    bool _campaign = false;
    // The writer still acts in this turn (local control, or the opponent's defensive fire).
    bool _writer_acts = false;
    // The key of the enciphered form (the setting, "Wolfram Deepcrest" by default).
    std::string_view _key = DefaultEmailKey;
};
// `ModemMenu::EmailWrite` without its boxes: the form by `UsePemx`; in the enciphered form the
// local side's password asked first when it has none (Cancel writes the file without it); then
// the header, the engine's battle and the turn's log. False when the engine cannot write its
// state or the stream failed.
[[nodiscard]] bool WriteEmailTurn(std::ostream &out, EmailState &state, const Control &engine,
                                  std::string log, const EmailWriteContext &context,
                                  const AskPassword &ask);

// ---- the replay question

// "Do you want to see the Rebel battle replay?" when the reader plays the Union.
std::string ReplayQuestion(int side);

enum class ReplayAnswer { Yes, No, Cancel };
enum class ReplayAction {
    Replay,        // replay the opponent's turn; the local turn starts at its end
    MusicAndStart, // a random tune, then the local turn (new turn, centred)
    Start,         // the local turn (new turn, centred)
    CloseCampaign, // the campaign flag cleared and the main window closed
    Nothing        // the battle on screen stays as it was
};
// What the answer does in e-mail (3) or hot-seat (5) play, in a campaign battle or not.
ReplayAction ReplayQuestionAction(ReplayAnswer answer, int mode, bool campaign);

// The wait before the next replay record: half the replay delay after a paced code, else none.
int ReplayPause(char code, int replay_delay);

} // namespace modem
