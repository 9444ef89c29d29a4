#pragma once
// The engine layer that records fallen leaders and, at the start of a side's movement phase, fills
// the posts of its fallen commanders: an attached leader takes over, a subordinate commander is
// promoted, or a replacement leader joins the brigade's units.

#include "src/Scenario/Unknown.h"

class Replace : public Unknown
{
public:
    static constexpr const char *ReplacedHeader = "***** Leaders that have been replaced *****\n";
    static constexpr const char *WithText = " with ";
    // Promotions fill posts down the tree; no order of battle nests deeper than this.
    static constexpr int MaxPromotionDepth = 64;

    Replace();
    ~Replace() override;

    void AddFallenLeader(const Counter &counter, int x, int y, int kind);
    // The report of the posts filled for the side (-1: the side to move); the hexes changed are
    // appended. Records that could not be filled are tried again next time.
    String ReplacedLeaders(List<HexCoord> &hexes, int side = -1);
    // The text of one replacement, empty when nobody could take the post.
    String ReplaceLeader(const Counter &fallen, int x, int y, List<HexCoord> &hexes);

private:
    String ReplaceLeaderAt(const Counter &fallen, HexCoord at, List<HexCoord> &hexes, int depth);
    String ReplaceBrigadeLeader(const Counter &fallen, const Item *formation, HexCoord at,
                                List<HexCoord> &hexes);
    String PromoteLeader(const Counter &fallen, const Item *formation, HexCoord at,
                         List<HexCoord> &hexes, int depth);
    // The first leader of the side attached to the formation, other than the fallen one.
    Counter *AttachedLeader(const Item *formation, const Item *fallen, HexCoord &hex);
    static String TakeOver(const Counter &fallen, Counter &successor, HexCoord hex,
                           List<HexCoord> &hexes);
};
