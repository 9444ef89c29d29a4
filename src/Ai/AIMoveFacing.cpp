#include "src/Ai/AIMove.h"

DirectionSet AIMove::BestFacing(HexCoord) const { return DirectionNone; }
int AIMove::FrontArcCount(HexCoord, DirectionSet) const { return 0; }
bool AIMove::FacingOk(HexCoord, DirectionSet) const { return false; }
DirectionSet AIMove::ChooseFacing(HexCoord, DirectionSet) const { return DirectionNone; }
bool AIMove::TurnTo(HexCoord, const int *, int, DirectionSet, DirectionSet) { return false; }
bool AIMove::TurnUnits(const int *, int, HexCoord, DirectionSet, DirectionSet) { return false; }
bool AIMove::FaceUnits(HexCoord, const int *, int, DirectionSet) { return false; }
bool AIMove::FaceWithCommander(HexCoord, const int *, int, const Order &) { return false; }
bool AIMove::CanTurnUnit(const Counter &) const { return false; }
