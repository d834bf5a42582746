/*
 * Holds the small calculations that particle code shares: drawing a new seed, enclosing a
 * transformed box, mapping a range to 0..1 and choosing the matrix between two spaces. Apart from
 * the atomic seed counter, the functions keep no state.
 */
#include "Runtime/particles/internal/ParticleSharedOps.h"

#include <algorithm>
#include <atomic>

namespace
{
// Systems seed on the main thread, but the loading thread's post-load may
// seed too: the counter is atomic either way.
std::atomic<uint32_t> gSeedCounter{4919};
} // namespace

uint32_t NextAutoRandomSeed()
{
    return gSeedCounter.fetch_add(1) + 1;
}

void TransformBoxCorners(Vector3f& min, Vector3f& max, const Matrix4x4f& m)
{
    // Corner 0 starts both extremes; bits 0, 1 and 2 of the index then pick max over min for x, y
    // and z, so corner 5 is (max.x, min.y, max.z).
    Vector3f lo = m.MultiplyPoint3(min), hi = lo;
    for (int corner = 1; corner < 8; ++corner)
    {
        const Vector3f c((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y, (corner & 4) ? max.z : min.z);
        const Vector3f t = m.MultiplyPoint3(c);
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], t[a]);
            hi[a] = std::max(hi[a], t[a]);
        }
    }
    // Written last, since the loop reads the original min and max for each corner.
    min = lo;
    max = hi;
}

InverseLerpOffsetScale CalculateInverseLerpOffsetScale(const Vector2f& range)
{
    InverseLerpOffsetScale r;
    // A range of 2 to 6 gives scale 0.25 and offset -0.5, so 4 maps to 4 x 0.25 - 0.5 = 0.5.
    r.scale = 1.0f / (range.y - range.x);
    r.offset = -range.x * r.scale;
    return r;
}

bool GetTransformationMatrix(Matrix4x4f& out, bool particlesInWorld, bool valuesInWorld,
                             const Matrix4x4f& localToWorld)
{
    if (particlesInWorld == valuesInWorld)
    {
        out.MakeIdentity();
        return false;
    }
    // The matrix leads from the values' space to the particles' space.
    if (particlesInWorld)
        out = localToWorld;
    else
        Matrix4x4f::InvertAffine(localToWorld, out);
    return true;
}

bool GetTransformationMatrices(Matrix4x4f& out, Matrix4x4f& outInverse, bool particlesInWorld, bool valuesInWorld,
                               const Matrix4x4f& localToWorld)
{
    if (particlesInWorld == valuesInWorld)
    {
        out.MakeIdentity();
        outInverse.MakeIdentity();
        return false;
    }
    Matrix4x4f inverse;
    Matrix4x4f::InvertAffine(localToWorld, inverse);
    out = particlesInWorld ? localToWorld : inverse;
    outInverse = particlesInWorld ? inverse : localToWorld;
    return true;
}
