#pragma once
// Process-wide values of the engine: the two dice generators and the game-ended mark.

#include "common/addons/lib/Auxiliary.h"

extern RandomSC Global_RandomSC;
extern RandomMTW Global_RandomMTW;

// Set while a finished battle is shown; the computer opponent then lifts the fog of war.
extern bool _game_ended;

long double RandomFraction(bool use_mtw = false);
// 1 to n.
int Dice(int n, bool use_mtw = false);
void SetRandomSeed(int seed, bool use_mtw = false);
