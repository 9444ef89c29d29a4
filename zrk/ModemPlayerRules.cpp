// The player operations of network play: players joining, leaving, promoted and switched, and
// organisations assigned.

#include "zrk/ModemPlayerRules.h"

#include "src/Ai/Control.h"
#include "src/Base/Counter.h"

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

SenderCheck CheckSender(const modem::Message &message, unsigned sender, unsigned host_id,
                        const MultiPlayers &players, int side_to_move)
{
    const char code = message._code;
    const auto refuse = [](std::string why) {
        return SenderCheck{SenderVerdict::Reject, std::move(why)};
    };
    if (!modem::IsOperationCode(code)) return {};
    if (sender == 0) return refuse("the sender is not known");
    const bool from_host = sender == host_id;
    // The join is how a newcomer gets listed: the host acts on it with the sender's id.
    if (code == 'e') return {};
    if (modem::IsHostOnlyCode(code)) {
        if (!from_host) return refuse("only the host sends it");
        return {};
    }
    const int sender_side = players.SideOf(sender);
    if (!from_host && sender_side < 0) return refuse("the sender is not a listed player");
    if (code == 'j') {
        if (std::get<modem::PlayerIdFields>(message._fields)._id != sender)
            return refuse("it names another player as done");
        return {};
    }
    if (code == 't') {
        const int side = std::get<modem::AssignFields>(message._fields)._side;
        const MultiPlayer *commander = players.Commander(side);
        if (!from_host && (commander == nullptr || commander->_id != sender))
            return refuse("only the host or the side's Commander assigns");
        return {};
    }
    if (!modem::IsBattleCode(code) || from_host) return {};
    if (players.Find(side_to_move, sender) != nullptr) return {};
    if (side_to_move >= 0 && players.Find(1 - side_to_move, sender) != nullptr)
        return {SenderVerdict::SetAside, "the sender's side is not the side to move"};
    return refuse("the sender is not a listed player");
}
