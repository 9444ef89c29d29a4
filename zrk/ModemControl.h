#pragma once
// Who may act now and who commands which units, free of Qt: the multi-player modes and the
// control questions every command of the menu layers asks before acting. The window layer keeps
// the mode, the local side and the session; it hands them over as a `ModemState`.

#include <cstdint>

class Control;
class Counter;
class MultiPlayers;

// The multi-player modes.
constexpr int ModeOff = 0;
constexpr int ModeHost = 1;
constexpr int ModeCaller = 2;
constexpr int ModeEmail = 3;
constexpr int ModeRecord = 4;
constexpr int ModeHotSeat = 5;

// The optional rule: in e-mail play the computer conducts the defensive fire of the side whose
// player is away.
constexpr int OptionPbemDefensiveFire = 0x400;

// What the window layer knows of the game being played.
struct ModemState
{
    int _mode = ModeOff;
    // The local player's side.
    int _side = 0;
    // The e-mail game has ended.
    bool _completed = false;
    bool _replaying = false;
    // A network session exists, and the local player's id in it.
    bool _session = false;
    unsigned _local_id = 0;
    // Network play: this computer waits for the other players to end the phase.
    bool _ending_phase = false;
};

bool IsNetworkMode(int mode);
// No remote party: off or recording.
bool IsLocalGame(int mode);
bool IsPbemOrHotSeat(int mode);
// This computer keeps the battle: host, e-mail, record and hot-seat.
bool HoldsGameState(int mode);

// The local player may act now. The answer is also kept in the engine's phase, where the map
// view reads it.
bool HasLocalControl(const ModemState &state, Control &engine);
// Local control, and without a session or as the Commander of the local side.
bool CommanderHasControl(const ModemState &state, Control &engine, const MultiPlayers &players);
// Without a session, or the local player commands the counter's formation.
bool CommandsUnit(const ModemState &state, const MultiPlayers &players, const Counter &counter);
// Without a session, or some counter of the hex passes CommandsUnit.
bool CommandsHex(const ModemState &state, const MultiPlayers &players, const Control &engine, int x,
                 int y);
// Without a session, or every selected counter passes: those of the side holding the hex by
// CommandsUnit, the others when the hex passes CommandsHex. The positions are those the engine's
// commands take, counted from 1 in the hex's list; a position naming no counter fails.
bool CanCommandUnits(const ModemState &state, const MultiPlayers &players, const Control &engine,
                     const int *selected, int count, int x, int y);
// In e-mail play this computer conducts the opponent's defensive fire.
bool PbemActsForRemote(const ModemState &state, Control &engine);

// ---- the "Modes" menu and the title

// The commands that start or leave a mode (1001 to 1005): a campaign battle refuses them.
bool IsModeSwitch(int id);
constexpr const char *CampaignModeRefusal = "Special mode cannot be invoked during campaign battle";
// The check mark of a "Modes" command: 1001 host, 1002 caller, 1003 e-mail, 1004 hot-seat,
// 1005 recording, 1014 while the map follows enemy action.
bool IsModeCommandChecked(int id, int mode, bool scroll_to_enemy);
// Why "Resync with Remote" cannot run; null when it can.
const char *ResyncRefusal(int mode, int side, int side_to_move);
// What the window title adds: " (Completed)" for an ended e-mail game, else with a remote party
// " (Local Control)" or " (Remote Control)" by the side to move.
const char *TitleSuffix(const ModemState &state, int side_to_move);
