#include "core/math/HalfFloat.h"

#include <mutex>

void InitHalfFloatTables(HalfFloatTables& t)
{
    for (int i = 0; i < 256; ++i)
    {
        const int e = i - 127;
        if (i == 255)
        {
            // Infinity and NaN keep their mantissa's top bits.
            t.base[i] = 0x7C00;
            t.shift[i] = 13;
        }
        else if (e <= -25)
        {
            t.base[i] = 0;
            t.shift[i] = 24;
        }
        else if (e <= -15)
        {
            // Half denormals: the base supplies the implicit bit.
            t.base[i] = static_cast<uint16_t>(0x0400 >> (-e - 14));
            t.shift[i] = static_cast<uint8_t>(-e - 1);
        }
        else if (e <= 15)
        {
            t.base[i] = static_cast<uint16_t>((e + 15) << 10);
            t.shift[i] = 13;
        }
        else
        {
            t.base[i] = 0x7C00;
            t.shift[i] = 24;
        }
    }
    t.initialized.store(1, std::memory_order_release);
}

void EnsureHalfFloatTables(HalfFloatTables& tables)
{
    // Two threads used to be able to fill the same tables at once; the
    // first one in builds them, the others wait and then see them complete.
    static std::mutex s_BuildMutex;
    if (tables.initialized.load(std::memory_order_acquire) != 0)
        return;
    std::lock_guard<std::mutex> lock(s_BuildMutex);
    if (tables.initialized.load(std::memory_order_relaxed) == 0)
        InitHalfFloatTables(tables);
}

HalfFloatTables& GetHalfFloatTables()
{
    static HalfFloatTables s_Tables;
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { InitHalfFloatTables(s_Tables); });
    return s_Tables;
}

void FloatToHalfArray(HalfFloatTables& tables, const float* in, uint16_t* out, size_t count)
{
    if (tables.initialized.load(std::memory_order_acquire) == 0)
        EnsureHalfFloatTables(tables);
    for (size_t i = 0; i < count; ++i)
        out[i] = FloatToHalfWithTables(tables, in[i]);
}
