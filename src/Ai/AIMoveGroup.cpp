#include "src/Ai/AIMove.h"

Counter *AIMove::FindOrderUnit(const Order &, HexCoord, HexCoord &) { return nullptr; }
bool AIMove::IsLeadEligible(const Counter &, HexCoord, const Order &) const { return false; }
void AIMove::AccompanyingLeaders(HexCoord, const Item *, int *, int &, bool, bool, bool) {}
bool AIMove::MayMarch(const Order &) const { return false; }
bool AIMove::MoveUnitTowardWaypoint(const Counter &, const Order &, List<HexCoord> &)
{
    return false;
}
void AIMove::SpreadWaypoint(const Counter &) {}
bool AIMove::MayStack(HexCoord, const Counter &) const { return false; }
void AIMove::MarchLimits(int &, int &) const {}
void AIMove::SpreadDirections(int, bool, DirectionSet[3]) {}
