/*
 * Holds a colour as four floats or as four bytes and converts the first form to the second. Float
 * arithmetic does not limit its results; range is enforced only on conversion to bytes, channel by
 * channel.
 */
#pragma once
#include <cstdint>

struct ColorRGBA
{
    // Declaration order matters: operator[] counts from r, so index 0 is r and 3 is a.
    float r, g, b, a;

    ColorRGBA() = default;
    constexpr ColorRGBA(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    bool operator==(const ColorRGBA& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA& c) const { return !(*this == c); }
};

inline ColorRGBA operator+(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a);
}
// Alpha is scaled along with the colour channels.
inline ColorRGBA operator*(const ColorRGBA& a, float s)
{
    return ColorRGBA(a.r * s, a.g * s, a.b * s, a.a * s);
}

// Bytes r, g, b, a in memory; as one little-endian word r is bits 0-7.
struct Color32
{
    uint8_t r, g, b, a;

    Color32() = default;
    constexpr Color32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    // Built with shifts, so the value does not depend on the machine's byte order: (255, 128, 0,
    // 255) gives 0xFF0080FF. FromWord is the exact inverse.
    uint32_t GetWord() const
    {
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }
    static Color32 FromWord(uint32_t w)
    {
        return Color32(uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24));
    }
    bool operator==(const Color32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color32& c) const { return !(*this == c); }
};
static_assert(sizeof(Color32) == 4, "Color32 is one 32-bit word");

// Each channel: below 0 or NaN gives 0, above 1 gives 255, else c * 255 + 0.5
// truncated.
inline uint8_t NormalizedFloatToByte(float c)
{
    // Written as a negation because NaN fails every ordered comparison and must not reach the
    // integer cast below.
    if (!(c >= 0.0f))
        return 0;
    if (c > 1.0f)
        return 255;
    // Adding 0.5 rounds to nearest: 0.5 gives 128, and 1.0 gives 255.5, which truncates to 255.
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

inline Color32 ColorRGBAToColor32(const ColorRGBA& c)
{
    return Color32(NormalizedFloatToByte(c.r), NormalizedFloatToByte(c.g), NormalizedFloatToByte(c.b),
                   NormalizedFloatToByte(c.a));
}
