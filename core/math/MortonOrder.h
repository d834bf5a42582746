#pragma once
// The block order of twiddled (Morton-ordered) texture formats: x and y bits
// interleaved up to the smaller side, the longer side's remaining bits above.
// The encoder of the procedural-texture stand-in and the engine's decoder
// share it, so the two always agree.
#include <algorithm>
#include <cstdint>

// The largest n with 2^n <= v (0 for v below 2).
inline int FloorLog2(int v)
{
    int n = 0;
    while ((1 << (n + 1)) <= v)
        ++n;
    return n;
}

// The index of block (x, y) in a grid of gridW x gridH blocks (powers of two).
inline uint32_t MortonBlockIndex(int x, int y, int gridW, int gridH)
{
    const int minBits = FloorLog2(std::min(gridW, gridH));
    uint32_t index = 0;
    for (int i = 0; i < minBits; ++i)
        index |= ((uint32_t(y) >> i) & 1u) << (2 * i) | ((uint32_t(x) >> i) & 1u) << (2 * i + 1);
    const uint32_t rest = gridW > gridH ? uint32_t(x) >> minBits : uint32_t(y) >> minBits;
    return index | (rest << (2 * minBits));
}
