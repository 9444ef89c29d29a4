#pragma once
// The player operations of network play, free of Qt: adding, removing, promoting and switching
// players, assigning organisations, done marks, and the player messages ('d', 'e', 'j', 'q', 't',
// 'u', 'y') read and sent. They change the lists of a `MultiPlayers` and ask the window layer,
// through `PlayerHost`, for everything else: the session (who am I, am I the host, send), the
// local side, the boxes, the key dialog, the players' dialog and the map's highlight.

#include "zrk/ModemPlayers.h"
#include "zrk/ModemText.h"

#include <array>
#include <cstdint>
#include <string>

class Control;

// What the player operations need of the multi-player layer; the window layer implements it.
class PlayerHost
{
public:
    static constexpr const char *MessageTitle = "Multi-Player Message";

    virtual ~PlayerHost() = default;

    // The session: the local player's id (0 without one), whether this computer hosts, and a
    // text to one player or, for id 0, to all the others.
    virtual bool HasSession() const = 0;
    virtual unsigned LocalId() const = 0;
    virtual bool IsHost() const = 0;
    virtual void Send(unsigned to, const std::string &text) = 0;

    virtual int LocalSide() const = 0;
    virtual void SetLocalSide(int side) = 0;
    virtual bool SameSideAsHost() const = 0;
    virtual void SetSameSideAsHost(bool same) = 0;

    // A message box, and a refusal on the status line.
    virtual void MessageBox(const std::string &text, const char *title) = 0;
    virtual void ErrorMessage(const std::string &text) = 0;
    // The key dialog for the shared key; false after Cancel.
    virtual bool AskNetworkKey(std::string &key) = 0;
    // The key this computer sends (the key message's sender keeps it too).
    virtual void SetNetworkKey(const std::string &key) = 0;

    // The players' dialog: its lists, its trees' numbers (or the trees afresh), its two button
    // flags, and showing it.
    virtual void PlayersChanged() = 0;
    virtual void AssignmentsChanged() = 0;
    virtual void SetCommanderButtons(bool on) = 0;
    virtual void SetHostButtons(bool on) = 0;
    virtual void ShowPlayersDialog() = 0;
    // The map shows the commanded organisations again when it shows them now.
    virtual void CommandedChanged() = 0;
    // The local player now plays the other side: the map and the hex panel are shown afresh.
    virtual void LocalSideSwitched() = 0;

    virtual void StartTurnTimer() = 0;
    virtual void SetScrollToEnemy(bool on) = 0;
};

class PlayerRules
{
public:
    PlayerRules(MultiPlayers &players, const Control &engine, PlayerHost &host);

    // After hosting or joining: empty lists; the host lists himself and gets both button sets.
    void StartPlayer(const std::string &name);
    AddedPlayer AddPlayer(const std::string &name, int side, unsigned id);
    void RemovePlayer(unsigned id);
    // The session reports a player gone: removed, the box, and the local player told when he
    // has become his side's Commander.
    void PlayerLeft(unsigned id, const std::string &name);
    Promotion Promote(int position, int side);
    void SwapPlayerLists();
    void SetSide(int side);
    void ResetAssignments(int side);
    void ClearDoneFlags(int side);
    void MarkPlayerDone(unsigned id, int side);
    // The local player declares himself done.
    void ModemPlayerDone();
    void SendPlayersTo(unsigned id);
    bool IsCommander(int side) const;
    // Who commands what, by the local player's id.
    bool CommandsItem(const Item *item) const;

    // The dialog's buttons, on its selected row (0-based, with its list's side) and organisation.
    void AssignSelected(int row, int row_side, Item *organisation);
    void DeassignSelected(const Item *organisation);
    void PromoteSelected(int row, int row_side);
    void SwitchSelected(int row, int row_side);

    // The received player messages; the sender checks are the caller's. 'e' takes the joiner's
    // id from the session, not from the text.
    void ReadJoin(const modem::PlayerFields &join, unsigned sender);
    void ReadPlayer(const modem::PlayerFields &player);
    void ReadPlayerDone(const modem::PlayerIdFields &done);
    void ReadPromote(const modem::PromoteFields &promote);
    void ReadSwapSide();
    // 'u', after the applier moved the fog-of-war flags for the local player.
    void ReadSwitch(const modem::PlayerFields &player);
    void ReadAssign(const modem::AssignFields &assign);

private:
    void SendAssignment(int side, const MultiPlayer &player, unsigned to = 0);

    MultiPlayers &_players;
    const Control &_engine;
    PlayerHost &_host;
};

// ---- who may send what in network play

// Who may send a message in network play. The players are those the host has listed; the side to
// move is the receiver's.
enum class MaySend : uint8_t {
    Nobody,          // no player sends it
    Joiner,          // a peer the host has not listed yet, naming himself: the host acts on it
    Player,          // any listed player, the host included
    Caller,          // any listed player but the host
    Host,            // the host alone
    SideAssigner,    // the host, or the Commander of the side the message names
    Commander,       // the Commander of the side to move
    HostOrCommander, // the host (a new battle), or the Commander of the side to move
    Acting,          // a player of the side to move who commands units: its Commander, or a player
                     // holding organisations; a move only with units he commands
    HostOrActing,    // the host (a new battle), or a player as for `Acting`
};

struct SenderRule
{
    char _code;
    MaySend _who;
};

// One rule per operation code, and per word of a phase end ('P', 'Q'), in code order. The same
// table stands in docs/formats.md.
extern const std::array<SenderRule, 32> SenderRules;
// The rule of a code; `MaySend::Nobody` for any other character.
MaySend SenderRuleOf(char code);

// What the receiver does with a message after checking its sender.
enum class SenderVerdict { Accept, SetAside, Reject };

struct SenderCheck
{
    SenderVerdict _verdict = SenderVerdict::Accept;
    // Why a message is refused or set aside, for the error log.
    std::string _reason;
    // A whole state that may only bring the battle in play again, at its turn, phase and side to
    // move (a player's resync); only the host sends another battle.
    bool _same_battle = false;
};

// The sender checks of network play, on a message already parsed, by `SenderRules`, with these on
// top: a join names the sender's own id and, on the host, comes only from a peer not listed yet
// (a listed player's second join changes nothing); a done mark names the sender himself; a move
// changes the place only of units the sender commands (any unit of his side for its Commander,
// another side's counter only along with units he commands) and puts no unit in two places. A
// message that only a player of the side not to move may send is set aside: texts of different
// senders may cross at a phase change, and the receiver tries it again after the next 'p'. Sender
// 0 (none known) is refused. `local_id` is the receiver's own id: the host refuses a second join,
// where a caller only lets it pass unheeded.
SenderCheck CheckSender(const modem::Message &message, unsigned sender, unsigned host_id,
                        unsigned local_id, const MultiPlayers &players, const Control &engine);
// The same for a word of a phase end, by the table: 'P' from any listed player (the host
// included), 'Q' from the host alone; never from this computer itself.
SenderCheck CheckPhaseWord(char code, unsigned sender, unsigned host_id, unsigned local_id,
                           const MultiPlayers &players);
