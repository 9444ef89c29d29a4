// Answers who may act now and who commands which units, for every command of the menu layers.

#include "zrk/ModemControl.h"

#include "src/Ai/AI.h"
#include "src/Ai/Control.h"
#include "src/Base/Counter.h"
#include "src/Base/Phase.h"
#include "zrk/ModemPlayers.h"

// Answers from a ModemState snapshot, the engine and the player table whether the local player may
// act and which counters he commands. HasLocalControl is the base: CommanderHasControl and
// PbemActsForRemote build on it, and it also writes its answer into the engine, so asking is not
// free of effects. CommandsUnit decides for one counter, CommandsHex for a stack, and
// CanCommandUnits combines both for a selection. Without a session those three say yes at once.
// The remaining functions map a mode or command number to a menu state, a refusal or a title.
bool IsNetworkMode(int mode)
{
    return mode == ModeHost || mode == ModeCaller;
}

bool IsLocalGame(int mode)
{
    return mode == ModeOff || mode == ModeRecord;
}

bool IsPbemOrHotSeat(int mode)
{
    return mode == ModeEmail || mode == ModeHotSeat;
}

bool HoldsGameState(int mode)
{
    return mode == ModeHost || mode == ModeEmail || mode == ModeRecord || mode == ModeHotSeat;
}

bool HasLocalControl(const ModemState &state, Control &engine)
{
    bool control = false;
    // A replay takes control away in each mode, off and recording included.
    if (!state._replaying) {
        const bool to_move = state._side == engine.CurrentSide();
        switch (state._mode) {
        case ModeOff:
        case ModeRecord:
            control = true;
            break;
        case ModeHost:
        case ModeCaller:
            // Once this computer has said the phase ended, nothing more is done in it here.
            control = to_move && !state._ending_phase;
            break;
        case ModeHotSeat:
            control = to_move;
            break;
        case ModeEmail:
            control = to_move && !state._completed;
            break;
        default: // no mode: nobody acts
            break;
        }
    }
    // Written for a refusal too, so that the engine does not keep an earlier yes.
    engine.SetLocalControl(control ? 1 : 0);
    return control;
}

bool CommanderHasControl(const ModemState &state, Control &engine, const MultiPlayers &players)
{
    return HasLocalControl(state, engine) &&
           (!state._session || players.IsCommander(state._side, state._local_id));
}

bool CommandsUnit(const ModemState &state, const MultiPlayers &players, const Counter &counter)
{
    if (!state._session) return true;
    // The 64-bit type keeps NoPlayer apart from the unsigned ids, so it must be tested before the
    // cast, which could turn it into a valid id.
    const int64_t commanding = players.CommandingPlayer(counter.Formation());
    return commanding != MultiPlayers::NoPlayer &&
           static_cast<unsigned>(commanding) == state._local_id;
}

bool CommandsHex(const ModemState &state, const MultiPlayers &players, const Control &engine, int x,
                 int y)
{
    if (!state._session) return true;
    // Must come before the array access below, which takes the coordinates as they are.
    if (!engine.IsOnMap(x, y)) return false;
    ListIterator<Counter> it(engine._units[x][y]);
    while (const ListNode<Counter> *node = it.Next())
        if (CommandsUnit(state, players, node->_value)) return true;
    return false;
}

bool CanCommandUnits(const ModemState &state, const MultiPlayers &players, const Control &engine,
                     const int *selected, int count, int x, int y)
{
    // With a session, a count of 0 on a map hex passes, while a null selection with a count of 1
    // or more fails, as its positions read as 0.
    if (!state._session) return true;
    if (!engine.IsOnMap(x, y)) return false;
    const HexStack &stack = engine._units[x][y];
    const int side = engine.HexSide(x, y);
    // Asked once for the stack, as it does not depend on the counter in the loop. In a hex held by
    // side 0, a selected counter of side 0 needs its own commander, while one of side 1 passes
    // when the local player commands some counter there.
    const bool hex_commanded = CommandsHex(state, players, engine, x, y);
    for (int i = 0; i < count; ++i) {
        const int position = selected != nullptr ? selected[i] : 0;
        // Positions count from 1, as the engine's commands take them; the list's 0 would be its
        // last node, so 0 and below name no unit.
        const ListNode<Counter> *node = position >= 1 ? stack.Get(position) : nullptr;
        if (node == nullptr) return false;
        const Counter &counter = node->_value;
        const int counter_side = counter._item != nullptr ? counter._item->_side : -1;
        const bool passes =
            counter_side == side ? CommandsUnit(state, players, counter) : hex_commanded;
        if (!passes) return false;
    }
    return true;
}

bool PbemActsForRemote(const ModemState &state, Control &engine)
{
    if (state._mode != ModeEmail || engine.CurrentPhase() != DefensiveFirePhase) return false;
    // HasLocalControl is also false during a replay, so the replay needs its own test or it would
    // look like the opponent's turn.
    if (HasLocalControl(state, engine) || state._replaying) return false;
    // Either the optional rule or an automatic AI for the side to move is enough.
    return (engine._options & OptionPbemDefensiveFire) != 0 ||
           engine.SideAIMode(engine.CurrentSide()) == AI::ModeAutomatic;
}

bool IsModeSwitch(int id)
{
    return id >= 1001 && id <= 1005;
}

bool IsModeCommandChecked(int id, int mode, bool scroll_to_enemy)
{
    switch (id) {
    case 1001:
        return mode == ModeHost;
    case 1002:
        return mode == ModeCaller;
    case 1003:
        return mode == ModeEmail;
    case 1004:
        return mode == ModeHotSeat;
    case 1005:
        return mode == ModeRecord;
    case 1014:
        return scroll_to_enemy;
    default:
        return false;
    }
}

const char *ResyncRefusal(int mode, int side, int side_to_move)
{
    // The mode is tested first, so with the mode off the sides do not matter.
    if (mode == ModeOff) return "Resync only applies when using modem";
    if (side != side_to_move) return "Resync can only be performed under local control";
    return nullptr;
}

const char *TitleSuffix(const ModemState &state, int side_to_move)
{
    // An ended game outranks the mode and the side to move. The suffixes bring their own leading
    // space.
    if (state._completed) return " (Completed)";
    if (IsLocalGame(state._mode)) return "";
    return state._side == side_to_move ? " (Local Control)" : " (Remote Control)";
}
