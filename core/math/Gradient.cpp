/*
 * Samples a colour gradient at its own key times to make a lookup table. Colour and alpha keys
 * have separate time lists, so Build merges both into one sorted list and evaluates the two kinds
 * apart at each time. Locate finds the segment and weight, and Lerp applies them per channel.
 */
#include "core/math/Gradient.h"

#include <algorithm>
#include <utility>

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        key[i] = i < 2 ? Color32(255, 255, 255, 255) : Color32(0, 0, 0, 0);
        ctime[i] = atime[i] = 0;
    }
    ctime[1] = atime[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

void Gradient::RepairKeyCounts()
{
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        // Only r, g and b are copied: key[1].a belongs to the alpha keys, which are repaired on
        // their own below.
        key[1].r = key[0].r;
        key[1].g = key[0].g;
        key[1].b = key[0].b;
        ctime[0] = 0;
        ctime[1] = 65535;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        key[1].a = key[0].a;
        atime[0] = 0;
        atime[1] = 65535;
    }
    m_NumColorKeys = std::min<uint8_t>(m_NumColorKeys, kMaxKeys);
    m_NumAlphaKeys = std::min<uint8_t>(m_NumAlphaKeys, kMaxKeys);
}

namespace
{
// Channel values at time tau between keys (times ascending), integer lerp
// with f in 0..256.
struct Interpolation
{
    int k;
    int f;
};

// Needs count >= 2. A tau equal to a key's time picks the segment ending there with f = 256, which
// gives that key's value exactly.
Interpolation Locate(const uint16_t* times, int count, int tau)
{
    tau = std::clamp<int>(tau, times[0], times[count - 1]);
    int k = 0;
    while (k < count - 2 && times[k + 1] < tau)
        ++k;
    const int span = times[k + 1] == times[k] ? 1 : times[k + 1] - times[k];
    // 64 bits because 65535 * 65536 overflows an int. Times 0 and 65535 with tau 32768 give f =
    // 128.
    const int64_t f = (int64_t(tau - times[k]) * 65536 / span) / 256;
    return Interpolation{k, static_cast<int>(std::clamp<int64_t>(f, 0, 256))};
}

inline uint8_t Lerp(uint8_t a, uint8_t b, int f)
{
    return static_cast<uint8_t>(a + ((int(b) - int(a)) * f) / 256);
}
}

void OptimizedGradient::Build(const Gradient& g, OptimizedGradient& out)
{
    const int numColor = std::min<int>(g.m_NumColorKeys, Gradient::kMaxKeys);
    const int numAlpha = std::min<int>(g.m_NumAlphaKeys, Gradient::kMaxKeys);

    uint32_t times[16];
    int n = 0;
    for (int i = 0; i < numColor; ++i)
        times[n++] = g.ctime[i];
    for (int i = 0; i < numAlpha; ++i)
        times[n++] = g.atime[i];
    // Repeats are swapped with the last entry and dropped.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n;)
        {
            if (times[j] == times[i])
                times[j] = times[--n];
            else
                ++j;
        }
    // Dropping repeats disturbs the order, and the reciprocals below need ascending, distinct
    // times to avoid dividing by zero.
    std::sort(times, times + n);

    for (int i = 0; i < n; ++i)
    {
        const int tau = static_cast<int>(times[i]);
        Color32 c(255, 255, 255, 255);
        if (numColor >= 2)
        {
            const Interpolation at = Locate(g.ctime, numColor, tau);
            const Color32& a = g.key[at.k];
            const Color32& b = g.key[at.k + 1];
            c = Color32(Lerp(a.r, b.r, at.f), Lerp(a.g, b.g, at.f), Lerp(a.b, b.b, at.f), Lerp(a.a, b.a, at.f));
        }
        if (numAlpha >= 2)
        {
            const Interpolation at = Locate(g.atime, numAlpha, tau);
            c.a = Lerp(g.key[at.k].a, g.key[at.k + 1].a, at.f);
        }
        out.times[i] = times[i];
        out.colors[i] = c.GetWord();
    }
    out.count = static_cast<uint32_t>(n);
    // rcp[0] is not written. A gap of 65535 gives 256 + 1 = 257.
    if (n >= 2)
        for (int k = 1; k < n; ++k)
            out.rcp[k] = 16777216u / (times[k] - times[k - 1]) + 1u;
}
