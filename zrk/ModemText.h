#pragma once
// The peer messages of the multi-player layer, free of Qt: every message text built from the
// engine or from its fields, parsed whole into its fields, and applied to the engine in the order
// the receiving window shows it. The window layer (`ModemMenu`) only sends the texts, shows what
// the applier asks it to show, keeps the players' lists and runs its boxes and timers.
//
// A message is one text: its first character is the operation code ('A' to 'D', 'a' to 'z'), the
// payload follows directly. Ints are decimal, a hex is "column row", a direction set its int
// value, an order-of-battle item its dotted path ("0" when absent), engine state the engine's own
// writers' text. Fields are separated by one blank; a text field runs to the end of the payload
// (names to the end of their line), after one separating character.
//
// Use by the window layer:
//   sending    for (const std::string &text : modem::Texts(engine).Fire(n, from, dir, to))
//                  SendOrLog(text);
//              (the caller decides whether an operation sends at all: nothing in mode 0, 'n' only
//              in modes 1, 2, 4 and 5, 'p' not during a replay, 'j' only with a session)
//   receiving  modem::Message message;  std::string why;
//              if (!modem::Parse(text, engine, message, why)) -> reject (log code, sender, why)
//              check the sender against message._code (IsHostOnlyCode, IsBattleCode), then
//              modem::Applied done = modem::Applier(engine, view).Apply(text, receiver);
//              then act on done._outcome (continue, paced continue, reject), done._modified
//              (SetModified), done._startup, done._advance, done._side / done._swap_lists,
//              done._switched ('u' for the local player: the fog flags are already moved), and
//              for the codes that do not touch the engine ('A', 'B', 'c', 'd', 'e', 'j', 'k', 'm',
//              'n', 'q', 't', 'u', 'y', 'z') on the fields in done._message.
//   records    the same Apply for every replay record; the outcome paces timer 5.

#include "src/Ai/Control.h"
#include "src/Base/Direction.h"
#include "src/Base/Misc.h"
#include "src/Units/Units.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

class Item;

namespace modem {

// ---- fields of each code

struct NoFields // 'p', 'q', 'z', and every character that carries no operation
{};
struct TimerFields // 'A': minutes, clamped to 0..MaxTimerMinutes when read
{
    int _minutes = 0;
};
struct HexReportFields // 'B': the text may span lines
{
    HexCoord _hex;
    std::string _text;
};
struct WeatherFields // 'C': the engine's weather index, 0..the parameter data's entries
{
    int _weather = 0;
};
struct HexFields // 'D', 'a'
{
    HexCoord _hex;
};
struct HexValueFields // 'b'
{
    HexCoord _hex;
    int _value = 0;
};
struct ChatFields // 'c': the two flag digits as sent ('\0' when the text is too short), the line
{
    char _side_only = '\0';
    char _same_side_as_host = '\0';
    std::string _line;
};
struct PlayerFields // 'd' and 'u' (side, id, name); 'e' (id, side, name)
{
    int _side = 0;
    unsigned _id = 0;
    std::string _name;
};
struct FireFields // 'f'
{
    std::string _path; // the shooter's item, "0" for none
    DirectionSet _facing;
    DirectionSet _place; // the shooter counter's second direction set
    HexCoord _from;
    DirectionSet _direction; // the engine's current-fire direction value
    HexCoord _to;
};
struct HexContentsFields // 'g', 'h', 'o'
{
    HexCoord _hex;
    HexUnits _units;
};
struct PositionHexFields // 'i': a 1-based position (0 the last entry) and the arrival hex
{
    int _position = 0;
    HexCoord _hex;
};
struct PlayerIdFields // 'j'
{
    unsigned _id = 0;
};
struct TextFields // 'k' (the network key), 'm' (a report without a hex)
{
    std::string _text;
};
struct FallenFields // 'l'
{
    List<Fallen> _fallen;
};
struct CommandReportFields // 'n'
{
    int _side = 0;
    std::string _text;
};
struct PositionFields // 'r', 'w': a 1-based position, 0 the last entry
{
    int _position = 0;
};
struct WholeStateFields // 's': the sender's side and the text of `Control::Write`
{
    int _side = 0;
    std::string _state;
};
struct AssignFields // 't': the organisations' paths as sent; unknown ones are skipped on use
{
    int _side = 0;
    unsigned _id = 0;
    std::vector<std::string> _paths;
};
struct LossFields // 'v'
{
    LossState _losses;
};
struct MoveFields // 'x'
{
    HexCoord _from;
    HexUnits _from_units;
    HexCoord _to;
    HexUnits _to_units;
};
struct PromoteFields // 'y': a 1-based list position (0 the last) and the side
{
    int _position = 0;
    int _side = 0;
};

using Fields =
    std::variant<NoFields, TimerFields, HexReportFields, WeatherFields, HexFields, HexValueFields,
                 ChatFields, PlayerFields, FireFields, HexContentsFields, PositionHexFields,
                 PlayerIdFields, TextFields, FallenFields, CommandReportFields, PositionFields,
                 WholeStateFields, AssignFields, LossFields, MoveFields, PromoteFields>;

struct Message
{
    char _code = '\0';
    Fields _fields;
};

// ---- the ends of phases in network play

// One phase of the battle, as a computer that has seen its end names it: its turn, phase and side
// to move. Network play only: never recorded, never part of an e-mail turn.
struct PhaseMark
{
    int _turn = 0;
    int _phase = 0;
    int _side = 0;
    bool operator==(const PhaseMark &) const = default;
};
// The code of the message 'P': "this computer has seen the end of that phase; what it sends from
// now on belongs to the phases after it".
constexpr char PhaseEndedCode = 'P';
PhaseMark CurrentPhaseMark(const Control &engine);
// The phase `earlier` is played before `later` in a battle whose turns begin with the first side:
// turn by turn, the first side's part before the other's, each part's phases in their order (the
// defensive fire, though the other side fires then, belongs to the part of the side that moved).
bool PhaseBefore(const PhaseMark &earlier, const PhaseMark &later, int first_side);
// 'P', turn, phase, side.
std::string PhaseEndedText(const PhaseMark &mark);
// Whole and in range (a turn from 1, a phase 0 to 3, a side 0 or 1), nothing left over.
bool ParsePhaseEnded(std::string_view text, PhaseMark &mark);

// The code of the message 'Q', the host's alone: "that phase ends without this player's word; his
// first `count` texts since his last word belong to it, the rest to the phases after it". Every
// computer takes it as the player's own 'P' at that point of what he sent.
constexpr char PhaseEndedWithoutCode = 'Q';
struct PhaseEndedWithout
{
    PhaseMark _mark;
    unsigned _player = 0;
    size_t _count = 0;
    bool operator==(const PhaseEndedWithout &) const = default;
};
// 'Q', turn, phase, side, player id, count.
std::string PhaseEndedWithoutText(const PhaseEndedWithout &word);
// As 'P', then a player id from 1 and a count, nothing left over.
bool ParsePhaseEndedWithout(std::string_view text, PhaseEndedWithout &word);

// ---- limits and classes of codes

// Turn-timer minutes: more would overflow the timer's milliseconds.
constexpr int MaxTimerMinutes = 1440;
// Player names as the player dialog takes them.
constexpr size_t MaxPlayerName = 79;

// 'A' to 'D' and 'a' to 'z'.
bool IsOperationCode(char code);
// The codes that change the battle: in network play accepted only from the host or a listed
// player of the side to move.
bool IsBattleCode(char code);
// The codes that in network play only the host may send: 'd', 'u', 'y', 'q', 'A'.
bool IsHostOnlyCode(char code);
// 'D', 'a', 'f', 'x': applied, the replay waits half the replay delay before the next record.
bool IsPacedCode(char code);

// ---- the codec

// Parses a whole message into its fields. False, with `error` naming the fault, for a text that
// does not read whole or holds a value out of range: a missing field, a hex off the map, a side
// other than 0 or 1, a negative position, a weather index outside the parameter data, a
// direction beyond None, a path over 255 characters, a name over 79 characters or with control
// characters, more counters than `Units::MaxHexCounters`, an assignment longer than the order of
// battle, text left over after the last field. A character that carries no operation parses as
// itself with `NoFields`. The engine is read, never changed.
[[nodiscard]] bool Parse(std::string_view text, const Control &engine, Message &message,
                         std::string &error);
// The text of a message; the engine writes the items and hex states. Format(Parse(t)) == t for
// every text the senders below build.
std::string Format(const Message &message, const Control &engine);

// Whether a received chat line is shown: the text had both flag digits, and either the line is not
// for the sender's side only or the receiver plays on the sender's side of the host.
bool IsChatShown(const ChatFields &chat, bool same_side_as_host);
// The organisations an assignment names, in order; paths that name no item are skipped.
std::vector<Item *> AssignedOrganizations(const Control &engine, const AssignFields &assign);

// ---- the senders: the texts of each forwarding operation, in the order sent

class Texts
{
public:
    explicit Texts(const Control &engine);

    // 'x': a move or one step of a column move.
    std::vector<std::string> Move(HexCoord from, HexCoord to) const;
    // 'o': facing, formation, works, skirmishers, recrewing, spiking, bridge repair.
    std::vector<std::string> HexUpdate(HexCoord hex) const;
    // 'g': stack order, removal, column moves.
    std::vector<std::string> HexContents(HexCoord hex) const;
    // 'h': computer-opponent actions and reaction fire.
    std::vector<std::string> HexData(HexCoord hex) const;
    // 'h' per hex, then 'l'.
    std::vector<std::string> HexList(const List<HexCoord> &hexes) const;
    // 'f' for the counter at `position` of the shooter hex (from 1 as the engine numbers units, 0
    // the last), 'g' shooter hex, 'g' target hex, 'l', 'v'.
    std::vector<std::string> Fire(int position, HexCoord from, DirectionSet direction,
                                  HexCoord to) const;
    // 'a', 'g' for each neighbour on the map from Up clockwise to Up-Left, 'g' the hex, 'l', 'v'.
    std::vector<std::string> Melee(HexCoord hex) const;
    // 'D', 'g', 'v'.
    std::vector<std::string> Explosion(HexCoord hex) const;
    // 'l', 'v'.
    std::vector<std::string> Losses() const;
    // 'b', only when the hex's objective value for the current turn is negative.
    std::vector<std::string> HexValue(HexCoord hex) const;
    // 'B'.
    static std::vector<std::string> HexReport(std::string_view text, HexCoord hex);
    // 'n' with the local side.
    static std::vector<std::string> CommandReport(int side, std::string_view text);
    // 'i' per entry.
    static std::vector<std::string> UnitPositions(const List<Arrival> &arrivals);
    // 'w' per entry.
    static std::vector<std::string> Releases(const List<int> &released);
    // 'r', 'h' for the hex, 'v'.
    std::vector<std::string> PlaceArrival(int position, HexCoord hex) const;
    // 'C'.
    std::vector<std::string> NewPhase() const;
    // What the start of a phase changed, as the computer that ran it tells the others: 'C', the
    // changed hexes ('h' each, 'l'), the loss totals ('v': stragglers of a rout check and units
    // lost at the phase start count there), 'i' per arrival, 'w' per release.
    std::vector<std::string> PhaseStart(const List<HexCoord> &changed,
                                        const List<Arrival> &arrivals,
                                        const List<int> &released) const;
    // 'p'.
    static std::vector<std::string> Advance();
    // 's' with the local side; empty when the engine cannot write its state.
    std::vector<std::string> All(int side) const;

    // The single messages of the players, timer, key and chat.
    static std::string Timer(int minutes);                                                  // 'A'
    static std::string Chat(bool side_only, bool same_side_as_host, std::string_view line); // 'c'
    static std::string Player(int side, unsigned id, std::string_view name);                // 'd'
    static std::string Join(unsigned id, int side, std::string_view name);                  // 'e'
    static std::string PlayerDone(unsigned id);                                             // 'j'
    static std::string Key(std::string_view key);                                           // 'k'
    static std::string SwapSide();                                                          // 'q'
    std::string Assign(int side, unsigned id, const std::vector<const Item *> &orgs) const; // 't'
    static std::string Switch(int side, unsigned id, std::string_view name);                // 'u'
    static std::string Promote(int position, int side);                                     // 'y'
    static std::string TimerWarning();                                                      // 'z'

private:
    std::string HexState(char code, HexCoord hex) const;

    const Control &_engine;
};

// ---- the applier

// What happens after a message: the next replay record at once, after half the replay delay,
// or the message is refused (a replay then stops with its error).
enum class Outcome { Continue, Paced, Reject };

// What the receiving window knows that the engine does not.
struct Receiver
{
    int _side = 0;
    bool _same_side_as_host = false;
    bool _in_replay = false;
    bool _scroll_to_enemy = true;
    // The map shows the objectives (a moved-to objective hex is then redrawn).
    bool _shows_objectives = true;
    // The local player's session id; 0 without a session.
    unsigned _local_id = 0;
    // A whole state must be the battle held, at its turn, phase and side to move (a player's
    // resync); only the host brings another battle or moves it on.
    bool _same_battle = false;
};

// What the applier asks the window to show, called in the order the receiver shows an action,
// between the engine changes it belongs to. Every call does nothing unless overridden.
class View
{
public:
    virtual ~View() = default;
    // Redraw the hex, and show it again in the hex panel when it is the panel's hex.
    virtual void RefreshHex(HexCoord) {}
    virtual void RedrawHex(HexCoord) {}
    // Select the hex and scroll the map to it.
    virtual void ShowActionHex(HexCoord) {}
    // The fire line of the engine's current-fire record.
    virtual void RedrawFireLine() {}
    virtual void RedrawLine(HexCoord, HexCoord) {}
    // Sound and animation of a shot; never called without an item.
    virtual void FireEffects(const Item *, DirectionSet, HexCoord, HexCoord) {}
    virtual void MeleeEffects(HexCoord) {}
    virtual void ExplosionEffects(HexCoord) {}
    // 'b': an objective of a side not hidden by fog of war changed its value; the panel shows the
    // hex again when it is the panel's hex.
    virtual void ObjectiveChanged(HexCoord) {}
};

struct Applied
{
    Outcome _outcome = Outcome::Continue;
    // The message as parsed; `_code` stays '\0' when the text did not parse.
    Message _message;
    // Why the message was refused, for the error log.
    std::string _error;
    // The battle changed: the window's changed flag (never on a caller, `ModemMenu::SetModified`).
    bool _modified = false;
    // 's' read: the local side from now on, whether the players' lists change places, and the
    // chain's Startup and the turn timer to run.
    int _side = -1;
    bool _swap_lists = false;
    bool _startup = false;
    // 'p': wait the report time when a hex text is up, then the chain's AdvanceNext(false).
    bool _advance = false;
    // 'u' naming the local player: the engine's fog flags were moved to the new side.
    bool _switched = false;
    // An 's' was refused after all, its battle read back from what it was: every item and
    // counter of the battle is new, and the window takes it up as after a load.
    bool _restored = false;
};

class Applier
{
public:
    Applier(Control &engine, View &view);

    // Parses the text whole, then applies it. Nothing is changed unless every part of it
    // applies: a text that does not parse, an 'r' naming a missing arrival and an 's' whose
    // state does not read leave the battle as it was. (The text is parsed here, against the
    // battle it changes: fields parsed earlier may name items of a battle replaced since.)
    Applied Apply(std::string_view text, const Receiver &receiver);

    // False only when the side to move plays with fog of war, the hex is not held by the other
    // side and the other side has never seen it.
    [[nodiscard]] bool IsHexSpotted(HexCoord hex) const;
    // Scroll to the action: the setting is on, the hex is spotted, and the action is the
    // opponent's (or replayed).
    [[nodiscard]] bool ShouldShowAction(HexCoord hex, const Receiver &receiver) const;

private:
    Applied Apply(Message message, const Receiver &receiver);
    [[nodiscard]] bool ApplyBattle(Message &message, const Receiver &receiver, Applied &applied);
    void ApplyHexState(char code, const HexContentsFields &fields, const Receiver &receiver);
    void ApplyMove(const MoveFields &move, const Receiver &receiver);
    void ApplyFire(const FireFields &fire, const Receiver &receiver);
    [[nodiscard]] bool ApplyWholeState(const WholeStateFields &state, const Receiver &receiver,
                                       Applied &applied);
    void ApplySwitch(const PlayerFields &player, const Receiver &receiver, Applied &applied);

    Control &_engine;
    View &_view;
};

// Reads a whole battle state into the engine through the line-counting buffer. While the engine
// holds a battle, the state is first read on an engine of its own, with no box shown for what it
// names amiss (it comes from outside): one that does not read is refused with the battle held
// untouched, the very items and counters the window knows. Should the read fail all the same, the
// battle that was there is read back (its objects new: `restored` is set). The read-error flag is
// left as it was found. A battle read counts as loaded (the map view draws its forces), as one
// opened from its file does. With `same_battle` the state is taken only when it holds the battle
// the engine holds (title, map, last turn) at the same turn, phase and side to move; otherwise,
// or when the engine holds none, nothing changes and `other_battle` is set.
struct StateRead
{
    bool _restored = false;
    bool _other_battle = false;
};
[[nodiscard]] bool ReadStateKeeping(Control &engine, std::string_view state, bool convert,
                                    StateRead *result = nullptr, bool same_battle = false);

} // namespace modem
