#pragma once
// Float to 16-bit half conversion by table: a lookup, two shifts and two ORs
// per value. The mantissa is truncated, not rounded.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Both arrays are indexed by the 8 exponent bits of a float. The initialised
// byte is published with release order once both arrays are complete.
struct HalfFloatTables
{
    uint16_t base[256];
    uint8_t shift[256];
    std::atomic<uint8_t> initialized{0};
};

// Fills the tables unconditionally.
void InitHalfFloatTables(HalfFloatTables& tables);
// Builds the tables exactly once, however many threads ask at the same time.
void EnsureHalfFloatTables(HalfFloatTables& tables);
// The process-wide tables, already built.
HalfFloatTables& GetHalfFloatTables();

inline uint16_t FloatToHalfWithTables(const HalfFloatTables& t, float value)
{
    uint32_t f;
    std::memcpy(&f, &value, 4);
    const uint32_t e = (f >> 23) & 0xFF;
    return static_cast<uint16_t>(t.base[e] | ((f >> 16) & 0x8000) | ((f & 0x7FFFFF) >> t.shift[e]));
}

inline void FloatToHalf(HalfFloatTables& tables, const float* in, uint16_t* out)
{
    if (tables.initialized.load(std::memory_order_acquire) == 0)
        EnsureHalfFloatTables(tables);
    *out = FloatToHalfWithTables(tables, *in);
}

void FloatToHalfArray(HalfFloatTables& tables, const float* in, uint16_t* out, size_t count);
