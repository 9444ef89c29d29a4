#pragma once
// Command control at the start of a side's movement phase: leaders are checked top down along the
// chain of command, each raised by the success of those above him unless he stands too far from
// his superior, and disrupted units then try to recover with their commander's help.
//
// These pieces work on the engine below the command layer and a check list that the caller owns.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Supply.h"

class Count;
class Counter;
class Item;

// A leader in the check: his counter on the map, its hex and the formation of his superior in
// the list (none when no leader above him is in it).
struct CommandCheckEntry
{
    Counter *_leader = nullptr;
    HexCoord _hex;
    const Item *_superior = nullptr;
};

using CommandCheckList = List<CommandCheckEntry>;

// The highest effective command rating.
constexpr int MaxCommandRating = 6;

// The rating as the log writes it: A for 6 down to F for 1.
char RatingLetter(int rating);

// A leader's command rating (not a replacement's); any other counter's rating when it has guns,
// else 1. One less at night.
int CommandStrength(const Count &engine, const Counter &counter);
// The distance a leader may stand from his superior: by his formation's echelon, the next command
// distance up; tripled for an all-cavalry formation; 0 for none.
int SuperiorRange(const Count &engine, const Counter &leader);
// The command distance of a commanding leader (or of any counter when `force` is set), by his
// formation's echelon; tripled for an all-cavalry formation; 0 otherwise.
int CommandRange(const Count &engine, const Counter &counter, bool force);

// The leaders of the side to move that command (their failed marks cleared).
void CheckListMake(Count &engine, CommandCheckList &list);
// Fills every entry's superior: the deepest other listed formation that contains his own.
void CheckListReports(CommandCheckList &list);
// The leader's effective rating is stored in his strength; a failed check marks him disrupted.
// Answers the modifier for his subordinates: 0 after a failure, else the given one + 1.
int AssignModifier(const Count &engine, Counter &leader, int modifier);
// Checks the leaders under `superior` (none: the top ones), recursively downward.
void CheckListPass(const Count &engine, CommandCheckList &list, const Item *superior, int modifier,
                   HexCoord superior_hex);
// Rebuilds the list and checks every leader of the side to move.
void CommandUpdate(Count &engine, CommandCheckList &list);
// The modifier the unit's commander gives it; marks the unit detached when he is out of range or
// missing.
int LeaderModifier(const Count &engine, const CommandCheckList &list, Counter &unit, HexCoord hex);
// Recovery from disruption of the side's combat units; the report, empty when none was disrupted.
String CheckUnits(Count &engine, const CommandCheckList &list, List<HexCoord> &hexes);
// The whole step: the leaders' checks, then the units'.
String CommandCheck(Count &engine, CommandCheckList &list, List<HexCoord> &hexes);

// The engine layer of command control; it owns the check list of the last update.
class Command : public Supply
{
public:
    Command();
    ~Command() override;

    String CommandCheck(List<HexCoord> &hexes);
    void CommandUpdate();
    void CheckListMake();
    void CheckListReports();
    void CheckListPass(const Item *superior, int modifier, HexCoord superior_hex);
    int AssignModifier(Counter &leader, int modifier);
    int CommandStrength(const Counter &counter) const;
    int SuperiorRange(const Counter &leader) const;
    int CommandRange(const Counter &counter, bool force) const;
    String CheckUnits(List<HexCoord> &hexes);
    int LeaderModifier(Counter &unit, HexCoord hex);

    CommandCheckList _check_list;
};
