/*
 * Builds perpendicular unit vectors, interpolates between vectors by rotation, and normalizes with
 * fallbacks for tiny input. OrthoNormalVector supplies a perpendicular where the input doesn't
 * determine one: for a tangent that vanishes in OrthoNormalize, and for the axis between opposite
 * vectors in SlerpVector3. Lengths or components around 1e-5 and below are treated as zero.
 */
#include "core/math/Vector3.h"

#include <cmath>

#include "core/math/Matrix3x3.h"

void OrthoNormalize(Vector3f* normal, Vector3f* tangent)
{
    const float n = Magnitude(*normal);
    if (n > 1e-5f)
        *normal /= n;
    else
        *normal = Vector3f(1.0f, 0.0f, 0.0f);
    *tangent -= *normal * Dot(*normal, *tangent);
    // Length left after removing the part along the normal; near zero means the tangent was
    // parallel to it or was itself tiny.
    const float t = Magnitude(*tangent);
    if (t < 1e-5f)
        *tangent = OrthoNormalVector(*normal);
    else
        *tangent /= t;
}

Vector3f OrthoNormalVector(const Vector3f& n)
{
    // n must be unit length. The threshold is sqrt(1/2): on either side of it the two squares used
    // below sum to about 0.5 or more, so the root stays well away from zero. (0, 0, 1) gives (0,
    // -1, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    if (la < 1e-5f || lb < 1e-5f)
        return a * (1.0f - t) + b * t;
    const float cosine = Dot(a, b) / (la * lb);
    // Nearly parallel vectors give no reliable cross product for an axis. Leaving here also keeps
    // a cosine rounded above 1 out of acos.
    if (cosine > 0.99999f)
        return a * (1.0f - t) + b * t;
    const Vector3f an = a / la;
    Matrix3x3f rotation;
    if (cosine < -0.99999f)
        rotation.MakeAxisAngle(OrthoNormalVector(an), t * 3.1415927f);
    else
        rotation.MakeAxisAngle(Normalize(Cross(a, b)), std::acos(cosine) * t);
    // Direction and length blend separately: from (1, 0, 0) to (0, 3, 0) at t = 0.5 the result is
    // turned 45 degrees and has length 2.
    return rotation.MultiplyVector3(an) * ((1.0f - t) * la + t * lb);
}

Vector3f NormalizeRobust(const Vector3f& v, float& invLength)
{
    float c[3] = {v.x, v.y, v.z};
    for (float& f : c)
        if (std::fabs(f) <= 1e-5f)
            f = 0.0f;
    int chosen = 0;
    if (std::fabs(c[1]) > std::fabs(c[0]))
        chosen = 1;
    if (std::fabs(c[2]) > std::fabs(c[chosen]))
        chosen = 2;
    const float magnitude = std::fabs(c[chosen]);
    if (magnitude == 0.0f)
    {
        invLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }
    const int p = (chosen + 1) % 3;
    const int q = (chosen + 2) % 3;
    // Dividing by the largest component keeps both squares at 1 or less, so they can't overflow.
    // For (0, 3, 4) the ratios are 0 and 0.75, k is 0.8, the result is (0, 0.6, 0.8) and invLength
    // is 0.2.
    const float qp = c[p] / magnitude;
    const float qq = c[q] / magnitude;
    const float k = static_cast<float>(1.0 / std::sqrt(1.0 + double(qp) * qp + double(qq) * qq));
    float r[3];
    r[chosen] = c[chosen] < 0.0f ? -k : k;
    r[p] = qp * k;
    r[q] = qq * k;
    invLength = k / magnitude;
    return Vector3f(r[0], r[1], r[2]);
}
