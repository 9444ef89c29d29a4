#include "src/Base/Misc.h"

RandomSC Global_RandomSC;
RandomMTW Global_RandomMTW;
bool _game_ended = false;

long double RandomFraction(bool use_mtw)
{
    return use_mtw ? Global_RandomMTW.Next() : Global_RandomSC.Next();
}

int Dice(int n, bool use_mtw) { return static_cast<int>(RandomFraction(use_mtw) * n + 1.0L); }

void SetRandomSeed(int seed, bool use_mtw)
{
    if (use_mtw)
        Global_RandomMTW.SetSeed(seed);
    else
        Global_RandomSC.SetSeed(seed);
}
