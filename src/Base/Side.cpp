/*
 * Maps the two side numbers to each other and to texts; OtherSide's -1 for any other number lets
 * Phase::Read refuse a bad side.
 */
#include "src/Base/Side.h"

int OtherSide(int side)
{
    if (side == UnionSide) return ConfederateSide;
    if (side == ConfederateSide) return UnionSide;
    return -1;
}

const char *SideName(int side)
{
    if (side == UnionSide) return "Union";
    if (side == ConfederateSide) return "Rebel";
    return "Unknown";
}

char SideLetter(int side)
{
    if (side == UnionSide) return 'A';
    if (side == ConfederateSide) return 'B';
    return 'X';
}
