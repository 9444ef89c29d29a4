// The player operations of network play: players joining, leaving, promoted and switched, and
// organisations assigned.

#include "zrk/ModemPlayerRules.h"

#include "src/Ai/Control.h"
#include "src/Base/Counter.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr const char *CommanderText = "You are the Commander for your side";
constexpr const char *DemotedText = "You have been demoted from Commander of your side";
constexpr const char *PromotedText = "You have been promoted to Commander of your side";
constexpr const char *SwitchedText = "You have been switched to the other side";
constexpr const char *AssignedText = "Your org assignments have been changed";

std::string Quoted(const char *before, const std::string &name, const char *after)
{
    // The name is an argument, never a format.
    return std::string(before) + name + after;
}

int ValidSide(int side)
{
    return side == 0 ? 0 : 1;
}

} // namespace

PlayerRules::PlayerRules(MultiPlayers &players, const Control &engine, PlayerHost &host)
    : _players(players)
    , _engine(engine)
    , _host(host)
{}

void PlayerRules::StartPlayer(const std::string &name)
{
    _players.Clear();
    _host.PlayersChanged();
    _host.AssignmentsChanged();
    _host.SetScrollToEnemy(true);
    _host.StartTurnTimer();
    if (!_host.IsHost()) return;
    AddPlayer(name, _host.LocalSide(), _host.LocalId());
    _host.SetCommanderButtons(true);
    _host.SetHostButtons(true);
}

AddedPlayer PlayerRules::AddPlayer(const std::string &name, int side, unsigned id)
{
    side = ValidSide(side);
    const AddedPlayer added = _players.Add(name.c_str(), side, id, _engine._ob);
    _host.PlayersChanged();
    _host.AssignmentsChanged();
    if (_host.IsHost()) {
        _host.Send(0, modem::Texts::Player(side, id, name));
    } else if (id == _host.LocalId() && !_host.SameSideAsHost() && added._count == 1) {
        // The first caller on the side the host does not play commands it, and gives the key.
        _host.MessageBox(CommanderText, PlayerHost::MessageTitle);
        _host.SetCommanderButtons(true);
        std::string key;
        if (!_host.AskNetworkKey(key)) key.clear();
        _host.SetNetworkKey(key);
        _host.Send(0, modem::Texts::Key(key));
    }
    if (side != _host.LocalSide() && added._count > 1) _host.SetScrollToEnemy(false);
    return added;
}

void PlayerRules::RemovePlayer(unsigned id)
{
    if (!_players.Remove(id)) return;
    _host.PlayersChanged();
    _host.AssignmentsChanged();
    _host.CommandedChanged();
}

void PlayerRules::PlayerLeft(unsigned id, const std::string &name)
{
    const bool was_commander = IsCommander(_host.LocalSide());
    RemovePlayer(id);
    _host.MessageBox(Quoted("Player '", name, "' has left the game"), PlayerHost::MessageTitle);
    if (was_commander || !IsCommander(_host.LocalSide())) return;
    _host.MessageBox(CommanderText, PlayerHost::MessageTitle);
    _host.StartTurnTimer();
    _host.SetCommanderButtons(true);
}

Promotion PlayerRules::Promote(int position, int side)
{
    const Promotion promotion = _players.Promote(position, side);
    if (!promotion._done) return promotion;
    _host.PlayersChanged();
    _host.AssignmentsChanged();
    // Promoting the Commander himself changes nobody's rank.
    if (_host.IsHost() || promotion._former == promotion._promoted) return promotion;
    const unsigned local = _host.LocalId();
    if (promotion._former == local) {
        _host.MessageBox(DemotedText, PlayerHost::MessageTitle);
        _host.SetCommanderButtons(false);
    }
    if (promotion._promoted == local) {
        _host.MessageBox(PromotedText, PlayerHost::MessageTitle);
        _host.SetCommanderButtons(true);
    }
    return promotion;
}

void PlayerRules::SwapPlayerLists()
{
    _players.Swap();
    _host.PlayersChanged();
    _host.AssignmentsChanged();
}

void PlayerRules::SetSide(int side)
{
    side = ValidSide(side);
    if (side == _host.LocalSide()) return;
    _host.SetLocalSide(side);
    if (!_host.HasSession()) return;
    SwapPlayerLists();
    _host.Send(0, modem::Texts::SwapSide());
}

void PlayerRules::ResetAssignments(int side)
{
    _players.ResetAssignments(side, _engine._ob);
}

void PlayerRules::ClearDoneFlags(int side)
{
    _players.ClearDoneFlags(side);
    _host.PlayersChanged();
}

void PlayerRules::MarkPlayerDone(unsigned id, int side)
{
    if (_players.MarkDone(id, side)) _host.PlayersChanged();
}

void PlayerRules::ModemPlayerDone()
{
    MarkPlayerDone(_host.LocalId(), _host.LocalSide());
    if (_host.HasSession()) _host.Send(0, modem::Texts::PlayerDone(_host.LocalId()));
}

void PlayerRules::SendAssignment(int side, const MultiPlayer &player, unsigned to)
{
    std::vector<const Item *> orgs;
    ListIterator<Item *> it(player._organisations);
    while (const ListNode<Item *> *node = it.Next())
        orgs.push_back(node->_value);
    _host.Send(to, modem::Texts(_engine).Assign(side, player._id, orgs));
}

void PlayerRules::SendPlayersTo(unsigned id)
{
    for (int side = 0; side < 2; ++side) {
        ListIterator<MultiPlayer> it(_players.Side(side));
        while (const ListNode<MultiPlayer> *node = it.Next()) {
            const MultiPlayer &player = node->_value;
            _host.Send(id, modem::Texts::Player(side, player._id, player._name.Str()));
            SendAssignment(side, player, id);
        }
    }
}

bool PlayerRules::IsCommander(int side) const
{
    return _players.IsCommander(side, _host.LocalId());
}

bool PlayerRules::CommandsItem(const Item *item) const
{
    if (!_host.HasSession()) return true;
    const int64_t commanding = _players.CommandingPlayer(item);
    return commanding != MultiPlayers::NoPlayer &&
           static_cast<unsigned>(commanding) == _host.LocalId();
}

void PlayerRules::AssignSelected(int row, int row_side, Item *organisation)
{
    const AssignRefusal refusal =
        _players.CheckAssign(row, row_side, organisation, _host.LocalSide());
    if (refusal != AssignRefusal::None) {
        _host.ErrorMessage(AssignRefusalText(refusal));
        return;
    }
    DeassignSelected(organisation);
    MultiPlayer *player = _players.Assign(row, row_side, organisation, _host.LocalSide());
    if (player == nullptr) return;
    _host.AssignmentsChanged();
    if (row_side == _host.LocalSide()) _host.CommandedChanged();
    SendAssignment(row_side, *player);
}

void PlayerRules::DeassignSelected(const Item *organisation)
{
    const MultiPlayer *loser = _players.Deassign(organisation, _host.LocalSide());
    if (loser == nullptr) return;
    _host.AssignmentsChanged();
    _host.CommandedChanged();
    SendAssignment(_host.LocalSide(), *loser);
}

void PlayerRules::PromoteSelected(int row, int row_side)
{
    // The first row is the Commander already.
    if (row <= 0 || (row_side != 0 && row_side != 1)) return;
    if (!Promote(row + 1, row_side)._done) return;
    _host.Send(0, modem::Texts::Promote(row + 1, row_side));
}

void PlayerRules::SwitchSelected(int row, int row_side)
{
    if (row_side != 0 && row_side != 1) return;
    const MultiPlayer *selected = _players.At(row_side, row);
    // The host stays on his side.
    if (selected == nullptr || selected->_id == _host.LocalId()) return;
    const unsigned id = selected->_id;
    const std::string name = selected->_name.Str();
    const int side = 1 - row_side;
    AddPlayer(name, side, id);
    _host.CommandedChanged();
    _host.Send(0, modem::Texts::Switch(side, id, name));
}

void PlayerRules::ReadJoin(const modem::PlayerFields &join, unsigned sender)
{
    if (!_host.IsHost()) return;
    // The joiner named its side as though the host played the Union.
    AddPlayer(join._name, MultiPlayers::JoinSide(join._side, _host.LocalSide()), sender);
}

void PlayerRules::ReadPlayer(const modem::PlayerFields &player)
{
    // The host decides the local player's side.
    if (player._id == _host.LocalId()) _host.SetLocalSide(ValidSide(player._side));
    AddPlayer(player._name, player._side, player._id);
}

void PlayerRules::ReadPlayerDone(const modem::PlayerIdFields &done)
{
    MarkPlayerDone(done._id, -1);
}

void PlayerRules::ReadPromote(const modem::PromoteFields &promote)
{
    (void)Promote(promote._position, promote._side);
}

void PlayerRules::ReadSwapSide()
{
    SwapPlayerLists();
    _host.SetLocalSide(1 - ValidSide(_host.LocalSide()));
    _host.StartTurnTimer();
}

void PlayerRules::ReadSwitch(const modem::PlayerFields &player)
{
    if (player._id == _host.LocalId()) {
        _host.SetSameSideAsHost(!_host.SameSideAsHost());
        _host.SetLocalSide(ValidSide(player._side));
        _host.LocalSideSwitched();
        _host.AssignmentsChanged();
        _host.MessageBox(SwitchedText, PlayerHost::MessageTitle);
    } else {
        _host.AssignmentsChanged();
        _host.CommandedChanged();
        _host.MessageBox(Quoted("Player '", player._name, "' has changed sides"),
                         PlayerHost::MessageTitle);
    }
    _host.SetCommanderButtons(IsCommander(_host.LocalSide()));
}

void PlayerRules::ReadAssign(const modem::AssignFields &assign)
{
    const std::vector<Item *> orgs = modem::AssignedOrganizations(_engine, assign);
    // An id in no list changes nothing.
    if (!_players.SetAssignments(assign._side, assign._id, orgs)) return;
    _host.AssignmentsChanged();
    if (assign._side == _host.LocalSide()) _host.CommandedChanged();
    if (assign._id != _host.LocalId()) return;
    _host.ShowPlayersDialog();
    _host.MessageBox(AssignedText, PlayerHost::MessageTitle);
}

const std::array<SenderRule, 32> SenderRules = {{
    {'A', MaySend::Host},         // turn-timer minutes: the host sets the timer
    {'B', MaySend::Acting},       // a report at a hex, of an action
    {'C', MaySend::Commander},    // the weather of a new phase
    {'D', MaySend::Acting},       // an explosion
    {'P', MaySend::Player},       // a player's word that he has seen a phase end
    {'Q', MaySend::Host},         // a phase ended without a player's word: the host's decision
    {'a', MaySend::Acting},       // a melee
    {'b', MaySend::Acting},       // an objective's value
    {'c', MaySend::Player},       // a chat line
    {'d', MaySend::Host},         // a player's entry: the host decides membership and sides
    {'e', MaySend::Joiner},       // a join
    {'f', MaySend::Acting},       // a shot, reaction fire included
    {'g', MaySend::Acting},       // a hex's units after an action
    {'h', MaySend::HostOrActing}, // a hex with its spotting: a new battle, a new phase, an action
    {'i', MaySend::Commander},    // a reinforcement arrived at a new phase
    {'j', MaySend::Player},       // a player marks himself done
    {'k', MaySend::Caller},       // the network key, typed by a caller
    {'l', MaySend::HostOrActing}, // the fallen leaders
    {'m', MaySend::Nobody},       // a report without a hex: no player sends it
    {'n', MaySend::Commander},    // the command report of a new phase
    {'o', MaySend::Acting},       // facing, formation and the like at a hex
    {'p', MaySend::Commander},    // the phase advance: the Commander alone ends a phase
    {'q', MaySend::Host},         // the local side swapped
    {'r', MaySend::Acting},       // an arrived reinforcement placed
    {'s', MaySend::HostOrActing}, // a whole battle: the host's, or a player's resync
    {'t', MaySend::SideAssigner}, // a player's organisations
    {'u', MaySend::Host},         // a player switched to the other side
    {'v', MaySend::Acting},       // the loss totals
    {'w', MaySend::HostOrCommander}, // a release: at a new battle or a new phase
    {'x', MaySend::Acting},          // a move
    {'y', MaySend::Host},            // a promotion
    {'z', MaySend::Commander},       // the turn-timer warning, from the Commander who times it
}};

MaySend SenderRuleOf(char code)
{
    for (const SenderRule &rule : SenderRules)
        if (rule._code == code) return rule._who;
    return MaySend::Nobody;
}

namespace {

bool IsSide(int side)
{
    return side == 0 || side == 1;
}

bool IsCommanderOf(const MultiPlayers &players, int side, unsigned id)
{
    if (!IsSide(side)) return false;
    const MultiPlayer *commander = players.Commander(side);
    return commander != nullptr && commander->_id == id;
}

// A player of the side who commands units: its Commander, or one holding organisations.
bool IsActing(const MultiPlayers &players, int side, unsigned id)
{
    if (!IsSide(side)) return false;
    const MultiPlayer *player = players.Find(side, id);
    return player != nullptr &&
           (IsCommanderOf(players, side, id) || player->_organisations.Count() > 0);
}

// Whether the sender may send a message of this rule while `side` is to move (the move's own
// test aside).
bool Holds(MaySend who, const modem::Message &message, unsigned sender, bool from_host,
           const MultiPlayers &players, int side)
{
    switch (who) {
    case MaySend::Nobody:
        return false;
    case MaySend::Joiner:
        return true;
    case MaySend::Player:
        return from_host || players.SideOf(sender) >= 0;
    case MaySend::Caller:
        return !from_host && players.SideOf(sender) >= 0;
    case MaySend::Host:
        return from_host;
    case MaySend::SideAssigner:
        return from_host ||
               IsCommanderOf(players, std::get<modem::AssignFields>(message._fields)._side, sender);
    case MaySend::Commander:
        return IsCommanderOf(players, side, sender);
    case MaySend::HostOrCommander:
        return from_host || IsCommanderOf(players, side, sender);
    case MaySend::Acting:
        return IsActing(players, side, sender);
    case MaySend::HostOrActing:
        return from_host || IsActing(players, side, sender);
    }
    return false;
}

bool DependsOnSideToMove(MaySend who)
{
    return who == MaySend::Commander || who == MaySend::HostOrCommander || who == MaySend::Acting ||
           who == MaySend::HostOrActing;
}

const char *WhyNot(MaySend who)
{
    switch (who) {
    case MaySend::Nobody:
        return "no player sends it";
    case MaySend::Joiner:
        return "";
    case MaySend::Player:
        return "the sender is not a listed player";
    case MaySend::Caller:
        return "only a player who joined the host sends it";
    case MaySend::Host:
        return "only the host sends it";
    case MaySend::SideAssigner:
        return "only the host or the side's Commander assigns";
    case MaySend::Commander:
    case MaySend::HostOrCommander:
        return "only the Commander of the side to move sends it";
    case MaySend::Acting:
    case MaySend::HostOrActing:
        return "only a player of the side to move who commands units sends it";
    }
    return "";
}

// Why a move may not be taken from the sender; null when it may. The receiver's two hexes are as
// they stand before the move. A move's texts carry the hexes as the mover's battle holds them
// after the whole move, one text for each step of a path: a unit may leave a hex in one text and
// stand again in a later one. So each text is judged by the units whose place it changes.
const char *RefusedMove(const modem::MoveFields &move, unsigned sender, const MultiPlayers &players,
                        const Control &engine, int side)
{
    if (!engine.IsOnMap(move._from._x, move._from._y) || !engine.IsOnMap(move._to._x, move._to._y))
        return "it names a hex off the map";
    const bool one_hex = move._from == move._to;
    // Where each unit stands, before and after: in the from hex, in the to hex, or in neither.
    enum Place { Nowhere, From, To };
    std::map<const Item *, std::pair<Place, Place>> places;
    std::vector<const Counter *> counters;
    const auto note = [&](const HexStack &stack, Place place, bool after) {
        ListIterator<Counter> it(stack);
        while (const ListNode<Counter> *node = it.Next()) {
            auto &where = places[node->_value._item];
            (after ? where.second : where.first) = place;
            counters.push_back(&node->_value);
        }
    };
    note(engine._units[move._from._x][move._from._y], From, false);
    if (!one_hex) note(engine._units[move._to._x][move._to._y], To, false);
    std::set<const Item *> placed;
    for (const HexStack *stack : {&move._from_units._stack, &move._to_units._stack}) {
        // The same hex twice: what the mover's battle holds there is its second list.
        if (one_hex && stack == &move._from_units._stack) continue;
        ListIterator<Counter> it(*stack);
        while (const ListNode<Counter> *node = it.Next())
            if (!placed.insert(node->_value._item).second) return "it puts a unit in two places";
        note(*stack, stack == &move._from_units._stack ? From : To, true);
    }
    // The side's Commander moves any of its units: the computer opponent plays the whole side
    // from his computer.
    const bool commander = IsCommanderOf(players, side, sender);
    const auto his = [&](const Counter &counter) {
        return commander ||
               players.CommandingPlayer(counter.Formation()) == static_cast<int64_t>(sender);
    };
    const auto side_of = [](const Counter &counter) {
        return counter._item != nullptr ? counter._item->_side : -1;
    };
    const bool commands_any = std::any_of(counters.begin(), counters.end(), [&](const Counter *c) {
        return side_of(*c) == side && his(*c);
    });
    for (const Counter *counter : counters) {
        const auto &where = places[counter->_item];
        if (where.first == where.second) continue;
        if (side_of(*counter) == side) {
            if (!his(*counter)) return "it moves units the sender does not command";
            continue;
        }
        // Another side's counter (a captured gun) goes from one of the hexes to the other, with
        // units the sender commands; only his side's Commander sends path steps, in which it may
        // stand in neither hex for a while.
        const bool between = where.first != Nowhere && where.second != Nowhere;
        if (!commands_any || !(commander || between))
            return "it moves units the sender does not command";
    }
    return nullptr;
}

} // namespace

SenderCheck CheckPhaseWord(char code, unsigned sender, unsigned host_id, unsigned local_id,
                           const MultiPlayers &players)
{
    const auto refuse = [](std::string why) {
        return SenderCheck{SenderVerdict::Reject, std::move(why), false};
    };
    if (code != modem::PhaseEndedCode && code != modem::PhaseEndedWithoutCode)
        return refuse("it is no word of a phase end");
    if (sender == 0) return refuse("the sender is not known");
    // A computer's own word comes back to it from nobody.
    if (sender == local_id) return refuse("it names this computer as its sender");
    const bool from_host = sender == host_id;
    const MaySend who = SenderRuleOf(code);
    const bool may = who == MaySend::Host ? from_host : from_host || players.SideOf(sender) >= 0;
    if (!may) return refuse(WhyNot(who));
    return {};
}

SenderCheck CheckSender(const modem::Message &message, unsigned sender, unsigned host_id,
                        unsigned local_id, const MultiPlayers &players, const Control &engine)
{
    const char code = message._code;
    const auto refuse = [](std::string why) {
        return SenderCheck{SenderVerdict::Reject, std::move(why), false};
    };
    if (!modem::IsOperationCode(code)) return {};
    if (sender == 0) return refuse("the sender is not known");
    const bool from_host = sender == host_id;
    const bool listed = players.SideOf(sender) >= 0;
    const MaySend who = SenderRuleOf(code);
    if (who == MaySend::Joiner) {
        // The host acts on a join with the session's id of its sender: a text that names another
        // id was said in another session, or by someone else.
        if (std::get<modem::PlayerFields>(message._fields)._id != sender)
            return refuse("it names another player's id");
        // Only the host acts on a join; a listed player's second one would move him.
        if (local_id == host_id && (from_host || listed))
            return refuse("he has joined the game already");
        return {};
    }
    // A peer the host has not listed is heard only when he joins.
    if (!from_host && !listed) return refuse("the sender is not a listed player");
    const int side = engine.CurrentSide();
    if (!Holds(who, message, sender, from_host, players, side)) {
        if (DependsOnSideToMove(who) && IsSide(side) &&
            Holds(who, message, sender, from_host, players, 1 - side))
            return {SenderVerdict::SetAside, "the sender's side is not the side to move", false};
        return refuse(WhyNot(who));
    }
    if (code == 'j' && std::get<modem::PlayerIdFields>(message._fields)._id != sender)
        return refuse("it names another player as done");
    if (code == 'x') {
        const auto &move = std::get<modem::MoveFields>(message._fields);
        if (const char *why = RefusedMove(move, sender, players, engine, side)) return refuse(why);
    }
    SenderCheck check;
    // Only the host brings another battle, or moves the one in play on by a whole state.
    check._same_battle = code == 's' && !from_host;
    return check;
}
