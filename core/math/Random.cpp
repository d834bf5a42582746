#include "core/math/Random.h"

#include <ctime>

namespace
{
RandomState g_GlobalRandom;

// Seeded during static initialisation; needs nothing else of the engine.
struct GlobalRandomSeeder
{
    GlobalRandomSeeder() { InitGlobalRandomFromTime(); }
} g_Seeder;
}

RandomState* GetGlobalRandom()
{
    return &g_GlobalRandom;
}

void InitGlobalRandomFromTime()
{
    InitRandomState(g_GlobalRandom, static_cast<uint32_t>(std::time(nullptr)));
}
