#pragma once
// Colour gradients: up to 8 colour and 8 alpha keys with 16-bit times.
#include <cstdint>

#include "core/math/Color.h"

class Gradient
{
public:
    enum
    {
        kMaxKeys = 8
    };

    // Key i's r, g, b are colour key i; its a is alpha key i.
    Color32 key[kMaxKeys];
    // 0..65535 stands for 0..1.
    uint16_t ctime[kMaxKeys];
    uint16_t atime[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;

    // White and opaque from 0 to 1: two colour and two alpha keys.
    Gradient();

    // After reading stored data: fewer than 2 keys of a kind become 2 keys
    // holding key 0's value at times 0 and 65535; more than 8 are cut to 8.
    void RepairKeyCounts();
};

// Precomputed table for per-particle integer evaluation (49 words).
struct OptimizedGradient
{
    uint32_t colors[16];  // Color32 words
    uint32_t times[16];   // ascending, no repeats
    uint32_t rcp[16];     // rcp[k] = 16777216 / (times[k] - times[k - 1]) + 1, k >= 1
    uint32_t count;

    static void Build(const Gradient& gradient, OptimizedGradient& out);
};
static_assert(sizeof(OptimizedGradient) == 49 * 4, "the table is 49 words");
