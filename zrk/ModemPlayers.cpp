// The players of a network game, and the rules that say who commands each part of the order of
// battle.

#include "zrk/ModemPlayers.h"

#include "src/Base/Counter.h"

// Keeps two ordered player lists, one per side, and derives command from order and holdings: the
// first entry of a list is that side's Commander, and each entry carries the organisations
// assigned to it. Adding, promoting and swapping change the order, while assigning and deassigning
// change the holdings. The queries at the end combine both, letting the innermost assigned
// organisation around a unit decide who commands it. Rows count from 0 and positions from 1, so
// the two must not be mixed.
MultiPlayer::MultiPlayer()
    : _id(0)
    , _flags(0)
{}

// A null name is stored as empty text.
MultiPlayer::MultiPlayer(unsigned id, const char *name)
    : _id(id)
    , _name(name != nullptr ? name : "")
    , _flags(0)
{}

// Compares pointers, so only the very organisation assigned counts; a unit inside it is not held
// in this sense.
bool MultiPlayer::Holds(const Item *organisation) const
{
    ListIterator<Item *> it(_organisations);
    while (const ListNode<Item *> *node = it.Next())
        if (node->_value == organisation) return true;
    return false;
}

const char *AssignRefusalText(AssignRefusal refusal)
{
    switch (refusal) {
    case AssignRefusal::NoSelection:
        return "No selections have been made for assignment";
    case AssignRefusal::OtherSide:
        return "Cannot make assignments for other side";
    case AssignRefusal::AcrossSides:
        return "Cannot make assignments across sides";
    case AssignRefusal::None:
        break;
    }
    return "";
}

void MultiPlayers::Clear()
{
    for (PlayerEntries &list : _lists)
        list.Clear();
}

// The result points into the list, so a change made through it changes the stored player. Null
// means the id is not on this side, even if it is on the other.
MultiPlayer *MultiPlayers::Find(int side, unsigned id) const
{
    ListIterator<MultiPlayer> it(Side(side));
    while (ListNode<MultiPlayer> *node = it.Next())
        if (node->_value._id == id) return &node->_value;
    return nullptr;
}

int MultiPlayers::SideOf(unsigned id) const
{
    for (int side = 0; side < 2; ++side)
        if (Find(side, id) != nullptr) return side;
    return -1;
}

// The first player has position 1, and 0 means not found. Check for 0 before passing the result to
// `Promote`, where 0 selects the last entry.
int MultiPlayers::PositionOf(int side, unsigned id) const
{
    int position = 1;
    ListIterator<MultiPlayer> it(Side(side));
    for (const ListNode<MultiPlayer> *node = it.Next(); node != nullptr; node = it.Next()) {
        if (node->_value._id == id) return position;
        ++position;
    }
    return 0;
}

MultiPlayer *MultiPlayers::At(int side, int row) const
{
    // Get takes 0 as the last entry and a negative number as the first: neither is a row.
    if (row < 0) return nullptr;
    // Row 0 becomes position 1, the Commander. A row past the end gives null.
    ListNode<MultiPlayer> *node = Side(side).Get(row + 1);
    return node != nullptr ? &node->_value : nullptr;
}

MultiPlayer *MultiPlayers::Commander(int side) const
{
    return At(side, 0);
}

bool MultiPlayers::IsCommander(int side, unsigned local_id) const
{
    const MultiPlayer *first = Commander(side);
    return first != nullptr && first->_id == local_id;
}

AddedPlayer MultiPlayers::Add(const char *name, int side, unsigned id, const OB &ob)
{
    AddedPlayer added;
    added._side = Index(side);
    // The old entry goes first, from whichever side it was on, so an id is never listed twice. It
    // must precede the test for an empty list: a side's only player, added again, finds it empty
    // and becomes Commander anew.
    added._moved = Remove(id);
    MultiPlayer player(id, name);
    PlayerEntries &list = Side(side);
    if (list.Head() == nullptr) {
        added._commander = true;
        // Only the first player of a side starts with organisations, all the top ones; later
        // players join with none.
        player._organisations = SideTopOrganizations(ob, added._side);
    }
    list.Append(player);
    added._count = list.Count();
    added._position = added._count;
    return added;
}

// Scans both lists to the end instead of stopping at the first match, so no entry with this id
// remains on either side.
bool MultiPlayers::Remove(unsigned id)
{
    bool removed = false;
    for (PlayerEntries &list : _lists) {
        ListIterator<MultiPlayer> it(list);
        while (ListNode<MultiPlayer> *node = it.Next()) {
            if (node->_value._id != id) continue;
            list.Remove(node);
            removed = true;
        }
    }
    return removed;
}

// Moves the player at a 1-based position to the front. With A, B, C and position 3 the order
// becomes C, A, B: the former Commander drops to second place. Organisations travel with their
// entries and are not handed over.
Promotion MultiPlayers::Promote(int position, int side)
{
    Promotion promotion;
    PlayerEntries &list = Side(side);
    // A negative position would name the first entry; it is no position at all.
    if (position < 0) return promotion;
    ListNode<MultiPlayer> *node = list.Get(position);
    if (node == nullptr) return promotion;
    promotion._done = true;
    promotion._former = list.Head()->_value._id;
    promotion._promoted = node->_value._id;
    // Promoting the present Commander counts as done, with the same id as former and promoted, and
    // moves nothing.
    if (node == list.Head()) return promotion;
    // Copied before the removal, because the value is inserted again as a new entry; a pointer
    // obtained earlier to the old entry must not be used afterwards.
    const MultiPlayer moved = node->_value;
    list.Remove(node);
    list.InsertBefore(list.Head(), moved);
    return promotion;
}

void MultiPlayers::Swap()
{
    // One copy and two assignments: each list keeps its order, so its Commander stays first.
    const PlayerEntries union_players = _lists[0];
    _lists[0] = _lists[1];
    _lists[1] = union_players;
}

// Everyone on the side loses his organisations before the Commander receives all the top ones, so
// nobody else keeps a holding. An empty side stays as it is.
void MultiPlayers::ResetAssignments(int side, const OB &ob)
{
    ListIterator<MultiPlayer> it(Side(side));
    for (ListNode<MultiPlayer> *node = it.Next(); node != nullptr; node = it.Next())
        node->_value._organisations.Clear();
    if (MultiPlayer *first = Commander(side))
        first->_organisations = SideTopOrganizations(ob, Index(side));
}

void MultiPlayers::ClearDoneFlags(int side)
{
    ListIterator<MultiPlayer> it(Side(side));
    while (ListNode<MultiPlayer> *node = it.Next())
        node->_value._flags &= ~MultiPlayer::DoneFlag;
}

// A negative side searches both lists; otherwise only the given side is searched. False means the
// id was not found there.
bool MultiPlayers::MarkDone(unsigned id, int side)
{
    bool marked = false;
    for (int s = 0; s < 2; ++s) {
        if (side >= 0 && Index(side) != s) continue;
        if (MultiPlayer *player = Find(s, id)) {
            player->_flags |= MultiPlayer::DoneFlag;
            marked = true;
        }
    }
    return marked;
}

// Replaces the whole holding, so an empty vector leaves the player with nothing. Other players'
// holdings are not touched, unlike in `Assign`.
bool MultiPlayers::SetAssignments(int side, unsigned id, const std::vector<Item *> &organisations)
{
    MultiPlayer *player = Find(side, id);
    if (player == nullptr) return false;
    player->_organisations.Clear();
    for (Item *organisation : organisations)
        player->_organisations.Append(organisation);
    return true;
}

AssignRefusal MultiPlayers::CheckAssign(int row, int row_side, const Item *organisation,
                                        int local_side) const
{
    // These tests come first because the later ones read the organisation's side and `Assign`
    // relies on the row naming a player.
    if (row < 0 || (row_side != 0 && row_side != 1) || organisation == nullptr ||
        At(row_side, row) == nullptr)
        return AssignRefusal::NoSelection;
    if (row_side != local_side) return AssignRefusal::OtherSide;
    if (organisation->_side != row_side) return AssignRefusal::AcrossSides;
    return AssignRefusal::None;
}

// Taking the organisation from its present holder first keeps it from being held twice on the
// side. Organisations above or below it stay where they are, which is how a part can be split off
// to another player.
MultiPlayer *MultiPlayers::Assign(int row, int row_side, Item *organisation, int local_side)
{
    if (CheckAssign(row, row_side, organisation, local_side) != AssignRefusal::None) return nullptr;
    (void)Deassign(organisation, local_side);
    MultiPlayer *player = At(row_side, row);
    player->_organisations.Append(organisation);
    return player;
}

MultiPlayer *MultiPlayers::Deassign(const Item *organisation, int local_side)
{
    if (organisation == nullptr || organisation->_side != local_side) return nullptr;
    ListIterator<MultiPlayer> it(Side(local_side));
    while (ListNode<MultiPlayer> *node = it.Next()) {
        List<Item *> &held = node->_value._organisations;
        ListIterator<Item *> orgs(held);
        while (ListNode<Item *> *org = orgs.Next()) {
            if (org->_value != organisation) continue;
            held.Remove(org);
            // Returns the former holder and leaves both loops at once, since the first match ends
            // the search.
            return &node->_value;
        }
    }
    return nullptr;
}

const Item *MultiPlayers::FindContainingOrg(const MultiPlayer &player, const Item *item)
{
    const Item *best = nullptr;
    ListIterator<Item *> it(player._organisations);
    while (const ListNode<Item *> *node = it.Next()) {
        const Item *organisation = node->_value;
        if (organisation == nullptr || !Item::Contains(organisation, item)) continue;
        // Both contain the item, so one lies inside the other: keep the inner one.
        if (best == nullptr || Item::Contains(best, organisation)) best = organisation;
    }
    return best;
}

// If the first player holds a corps and the second a division inside it, a unit of that division
// answers to the second player and the rest of the corps to the first. When two hold the same
// organisation, the earlier in the list wins.
int64_t MultiPlayers::CommandingPlayer(const Item *item) const
{
    if (item == nullptr) return NoPlayer;
    int64_t commanding = NoPlayer;
    const Item *best = nullptr;
    ListIterator<MultiPlayer> it(Side(item->_side));
    while (const ListNode<MultiPlayer> *node = it.Next()) {
        const Item *organisation = FindContainingOrg(node->_value, item);
        if (organisation == nullptr) continue;
        // A later player wins only with an organisation inside the best one so far.
        if (best == nullptr || (organisation != best && Item::Contains(best, organisation))) {
            best = organisation;
            commanding = node->_value._id;
        }
    }
    return commanding;
}

// Gives the 1-based position of the player to whom this exact item is assigned. A unit merely
// inside an assigned organisation yields `NoHolder`, although `CommandingPlayer` finds a player
// for it.
int MultiPlayers::ImageOf(const Item *item) const
{
    if (item == nullptr) return NoHolder;
    int position = 1;
    ListIterator<MultiPlayer> it(Side(item->_side));
    for (const ListNode<MultiPlayer> *node = it.Next(); node != nullptr; node = it.Next()) {
        if (node->_value.Holds(item)) return position;
        ++position;
    }
    return NoHolder;
}

// Both lists are emptied first, then filled in player order. An organisation assigned to nobody
// appears in neither.
void MultiPlayers::CommandedOrganizations(int side, unsigned local_id, List<Item *> &mine,
                                          List<Item *> &others) const
{
    mine.Clear();
    others.Clear();
    ListIterator<MultiPlayer> it(Side(side));
    while (const ListNode<MultiPlayer> *node = it.Next())
        (node->_value._id == local_id ? mine : others).AppendAll(node->_value._organisations);
}

// Takes the direct entries of the order of battle without descending into them. The pointers are
// borrowed, so the order of battle must outlive every list filled from here.
List<Item *> MultiPlayers::SideTopOrganizations(const OB &ob, int side)
{
    List<Item *> top;
    for (const auto &item : ob._items)
        if (item != nullptr && item->_side == side) top.Append(item.get());
    return top;
}
