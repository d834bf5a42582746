#pragma once
// The process-wide xorshift128 random state. Every user steps it in place.
#include <cstdint>

#include "core/math/FloatMath.h"

struct RandomState
{
    uint32_t x, y, z, w;
};

RandomState* GetGlobalRandom();
// Seeds the global state from the calendar time; runs once at program load.
void InitGlobalRandomFromTime();

// x = seed, then each following word is the previous one times 1812433253
// plus 1 (modulo 2^32).
inline void InitRandomState(RandomState& r, uint32_t seed)
{
    r.x = seed;
    r.y = r.x * 1812433253u + 1u;
    r.z = r.y * 1812433253u + 1u;
    r.w = r.z * 1812433253u + 1u;
}

inline uint32_t RandomNext(RandomState& r)
{
    const uint32_t t = r.x ^ (r.x << 11);
    r.x = r.y;
    r.y = r.z;
    r.z = r.w;
    r.w = r.w ^ (r.w >> 19) ^ t ^ (t >> 8);
    return r.w;
}

// In [0, 1], 1 included: the low 23 bits times one unit above 2^-23.
inline float RandomNextFloat(RandomState& r)
{
    return static_cast<float>(RandomNext(r) & 0x7FFFFFu) * velto::math::FloatFromBits(0x34000001u);
}
