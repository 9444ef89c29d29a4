#pragma once
// The players of a network game, free of Qt: each side's list of players in its order (position
// 1 is the side's Commander), the organisations each player commands, and the rules that answer
// who commands an order-of-battle item. The window layer keeps one `MultiPlayers`, sends the
// messages that keep every computer's lists the same and shows the lists in the players' dialog;
// everything here only changes and reads the lists.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"

#include <array>
#include <cstdint>
#include <vector>

class Item;
class OB;

// One player of a network game. Copying an entry copies the id, the flags and the name, and
// builds a new organisation list holding the same organisations (they are the order of
// battle's, never copied).
struct MultiPlayer
{
    static constexpr int DoneFlag = 0x1;

    MultiPlayer();
    MultiPlayer(unsigned id, const char *name);

    bool IsDone() const { return (_flags & DoneFlag) != 0; }
    // The organisation list holds exactly that item (not merely one containing it).
    bool Holds(const Item *organisation) const;

    unsigned _id;
    String _name;
    List<Item *> _organisations;
    int _flags;
};

using PlayerEntries = List<MultiPlayer>;

// What adding a player did, for the messages and boxes of the window layer.
struct AddedPlayer
{
    int _side = 0;
    // 1-based position in the side's list after the addition.
    int _position = 0;
    // The player was listed before (on either side) and has been moved.
    bool _moved = false;
    // The side's list was empty: the player is its Commander and holds its top organisations.
    bool _commander = false;
    // Players of the side after the addition.
    int _count = 0;
};

// What a promotion did: the ids of the Commanders before and after; nothing when the position
// names no player.
struct Promotion
{
    bool _done = false;
    unsigned _former = 0;
    unsigned _promoted = 0;
};

// Why an assignment is refused; `None` lets it go on.
enum class AssignRefusal { None, NoSelection, OtherSide, AcrossSides };
// The refusal's text for the status line; empty for `None`.
const char *AssignRefusalText(AssignRefusal refusal);

class MultiPlayers
{
public:
    // The answer of `CommandingPlayer` when nobody commands the item.
    static constexpr int64_t NoPlayer = -1;
    // Pictures of the players' strip are numbered by position; this one means "held by nobody".
    static constexpr int NoHolder = 0;

    MultiPlayers() = default;

    // Side 0 (Union) or 1 (Confederacy); any other value is taken as 1.
    PlayerEntries &Side(int side) { return _lists[Index(side)]; }
    const PlayerEntries &Side(int side) const { return _lists[Index(side)]; }
    void Clear();

    // The entry of that id in the side's list; null when it is not there.
    MultiPlayer *Find(int side, unsigned id) const;
    // The side whose list holds the id; -1 for none.
    int SideOf(unsigned id) const;
    // The 1-based position of the id in the side's list; 0 when it is not there.
    int PositionOf(int side, unsigned id) const;
    // The entry at a 0-based row of the side's list; null past the end or for a negative row.
    MultiPlayer *At(int side, int row) const;
    // The first player of the side; null for an empty list.
    MultiPlayer *Commander(int side) const;
    // The side's list is not empty and its first player has the local id.
    bool IsCommander(int side, unsigned local_id) const;

    // Adds the player at the end of the side's list, first removing an entry of the same id from
    // both lists so that a player is never listed twice. The first player of a side becomes its
    // Commander and receives the side's top organisations.
    AddedPlayer Add(const char *name, int side, unsigned id, const OB &ob);
    // Removes the id from both lists; his organisations are held by nobody afterwards. False
    // when no list held it.
    bool Remove(unsigned id);
    // Moves the entry at the 1-based position (0 the last) to the front of the side's list.
    Promotion Promote(int position, int side);
    // Exchanges the two lists, each keeping its order and so its Commander.
    void Swap();

    // The side's first player holds all of the side's top organisations, the others none.
    void ResetAssignments(int side, const OB &ob);
    // Clears the done mark of every player of the side.
    void ClearDoneFlags(int side);
    // Marks the id done in the side's list, or in both lists for side -1. False when no entry
    // was marked.
    bool MarkDone(unsigned id, int side);
    // The player of the side with that id holds exactly these organisations from now on. False
    // (and nothing changed) when the side's list does not hold the id.
    bool SetAssignments(int side, unsigned id, const std::vector<Item *> &organisations);

    // Whether an assignment may go on: a selected row (0-based, its list's side) and a selected
    // organisation, the row on the local side, and the organisation on the row's side.
    AssignRefusal CheckAssign(int row, int row_side, const Item *organisation,
                              int local_side) const;
    // Takes the organisation from whoever of its side holds it, then gives it to the player of
    // the row. Null, with nothing changed, when the check above refuses.
    MultiPlayer *Assign(int row, int row_side, Item *organisation, int local_side);
    // Takes the organisation of the local side from the first player (in list order) holding
    // exactly it. The player who lost it; null when nobody held it or it is of the other side.
    MultiPlayer *Deassign(const Item *organisation, int local_side);

    // The id of the player commanding the item, `NoPlayer` for none: of the players of the
    // item's side, the one whose assigned organisation containing the item lies innermost.
    int64_t CommandingPlayer(const Item *item) const;
    // The innermost of the player's organisations that contains the item; null for none.
    static const Item *FindContainingOrg(const MultiPlayer &player, const Item *item);
    // The picture of an item in the players' tree: the 1-based position, in the list of the
    // item's side, of the first player holding exactly that item; `NoHolder` when nobody does.
    int ImageOf(const Item *item) const;
    // The organisations the map shows as commanded: those of the local player, and apart from
    // them those of the side's other players.
    void CommandedOrganizations(int side, unsigned local_id, List<Item *> &mine,
                                List<Item *> &others) const;

    // The top-level items of the order of battle that belong to the side, in order.
    static List<Item *> SideTopOrganizations(const OB &ob, int side);
    // A joiner names its side as though the host played the Union; the host turns it when it
    // plays the Confederacy.
    static int JoinSide(int side, int host_side) { return host_side == 1 ? 1 - side : side; }

private:
    static int Index(int side) { return side == 0 ? 0 : 1; }

    std::array<PlayerEntries, 2> _lists;
};
