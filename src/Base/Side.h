#pragma once
// Sides are ints: 0 the Union, 1 the Confederacy; anything else is no side.

constexpr int UnionSide = 0;
constexpr int ConfederateSide = 1;

// 0 gives 1, 1 gives 0, anything else -1.
int OtherSide(int side);
// "Union", "Rebel", otherwise "Unknown".
const char *SideName(int side);
// 'A' for the Union, 'B' for the Confederacy, otherwise 'X'.
char SideLetter(int side);
