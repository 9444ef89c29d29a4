#include "src/Ai/AIMove.h"

bool AIMove::IntermediateObjective(HexCoord, HexCoord &, int) const { return false; }
bool AIMove::HasRoadSide(HexCoord) const { return false; }
bool AIMove::NearestRoadHex(HexCoord, int, HexCoord &) const { return false; }
int AIMove::LeaderMoveRange(const Counter &) const { return 0; }
bool AIMove::MoveToWaypoint(HexCoord, int *, int &, int, int, const Order &, List<HexCoord> &)
{
    return false;
}
bool AIMove::MoveToTarget(HexCoord, HexCoord &, int *, int &, bool, int, List<HexCoord> &)
{
    return false;
}
bool AIMove::MoveTowardUnit(HexCoord, HexCoord &, int *, int &, int, List<HexCoord> &)
{
    return false;
}
bool AIMove::MoveLeader(const Counter &, HexCoord, HexCoord, List<HexCoord> &) { return false; }
bool AIMove::Withdraw(HexCoord, int *, int &, int, List<HexCoord> &) { return false; }
void AIMove::ReportMovingUnits(HexCoord, const int *, int) {}
void AIMove::ReportEndOfWalk(HexCoord, int) {}
void AIMove::ReportLeaderMove(HexCoord, const Counter &) {}
void AIMove::UpdateBoxAt(HexCoord) {}
bool AIMove::StopWorks(HexCoord, const int *, int) { return false; }
bool AIMove::PrepareMarch(HexCoord, const int *, int) { return false; }
bool AIMove::DeployUnits(HexCoord, const int *, int, bool) { return false; }
bool AIMove::WeakStop(HexCoord, const int *, int) const { return false; }
bool AIMove::MixedStop(HexCoord, HexCoord, const int *, int) const { return false; }
bool AIMove::CrossingOrderTest(HexCoord, const int *, int) const { return false; }
bool AIMove::ContactDeploy(HexCoord, const int *, int) { return false; }
int AIMove::UnitEffectiveRange(const Counter &) const { return 0; }
bool AIMove::ExitRemoval(HexCoord, int *, int &) { return false; }
void AIMove::MarkExhausted(HexCoord, const int *, int) {}
bool AIMove::FindWalkPath(HexCoord, HexCoord, const int *, int, List<HexCoord> &) { return false; }
void AIMove::TrimPathAfter(List<HexCoord> &, HexCoord) {}
bool AIMove::ReactionFireAt(HexCoord, int *, int &) { return false; }
bool AIMove::WithdrawalHex(HexCoord, const int *, int, HexCoord &) { return false; }
