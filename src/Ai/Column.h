#pragma once
// Road columns: the player moves a stack one hex and the units behind it follow, one hex each,
// back along the column as long as the next hex to move is found unambiguously. Every step is an
// ordinary move of the movement layer, with all its rules and refusals.

#include "common/addons/lib/List.h"
#include "src/Ai/MinPath.h"

class Column : public MinPath
{
public:
    static constexpr const char *AmbiguousText = "Ambiguous next unit to move by column";

    Column();
    Column(const Column &) = delete;
    Column &operator=(const Column &) = delete;
    ~Column() override;

    // The first step: the selected units of the from hex (1-based stack positions; none: the top
    // group) move to the adjacent hex. Returns text: "" or the movement layer's refusal.
    String &StartColumnMove(String &text, int x1, int y1, int x2, int y2, int *positions, int count,
                            String &captures);
    // One following step. moved_to is the hex the units moved into and moved_from the hex they
    // left, (-1,-1) when nothing moved. Returns text: "", a refusal, or AmbiguousText.
    String &NextColumnStep(String &text, HexCoord &moved_from, HexCoord &moved_to,
                           String &captures);

    // Formation of the column; null: it is followed counter by counter.
    Item *_column_formation;
    // Formation of the counters picked in the last road-connected step.
    Item *_column_group;
    // The hex whose units move next, and the hex they move into.
    HexCoord _column_hex;
    HexCoord _column_ahead;
    // Hexes handled in this column move, the first destination included.
    List<HexCoord> _column_visited;

private:
    // A bridge spans the hexside, or the hexside of `from` carries a trail, road, rail or pike.
    [[nodiscard]] bool RoadConnected(HexCoord from, HexCoord to) const;
    [[nodiscard]] bool Visited(HexCoord hex) const;
    [[nodiscard]] bool InColumnFormation(const Counter &counter) const;
    // The leaders at the top of the stack and the first unit under them.
    int TopGroupSize(HexCoord hex) const;
    String &MoveTopGroup(String &text, String &captures);
    String &FollowByCounter(String &text, HexCoord &moved_from, String &captures);
    String &FollowByFormation(String &text, HexCoord &moved_from, String &captures);
    // The column moves on: the units of `next` step into the current tail hex.
    void Advance(HexCoord next);
};
