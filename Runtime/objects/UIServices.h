#pragma once
// What the object model uses of the user-interface system.
#include "core/math/Vector2.h"

#include <algorithm>
#include <cmath>

// Both components within max(1e-6 x max(|a|, |b|), 8e-5) of each other.
inline bool CompareApproximatelyVector2f(const Vector2f& a, const Vector2f& b)
{
    for (int i = 0; i < 2; ++i)
    {
        const float tolerance = std::max(1e-6f * std::max(std::fabs(a[i]), std::fabs(b[i])), 8e-5f);
        if (!(std::fabs(b[i] - a[i]) < tolerance))
            return false;
    }
    return true;
}
