/*
 * Holds the float and integer rectangles, each stored as a corner plus a size, and declares the
 * rounding from one to the other.
 */
#pragma once
#include <cstdint>

struct Rectf
{
    float x, y, width, height;

    /* Leaves the fields uninitialised. */
    Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }
    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    /* Exact comparison, so a NaN field makes a rectangle unequal even to itself. */
    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
};

struct RectInt
{
    int32_t x, y, width, height;

    RectInt() = default;
    constexpr RectInt(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }
    bool operator==(const RectInt& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
};

RectInt RoundRectfToRectInt(const Rectf& r);
