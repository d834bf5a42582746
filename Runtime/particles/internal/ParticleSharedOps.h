#pragma once
// What several modules and the frame driver share: the counter that seeds
// systems without a fixed seed, the speed-range mapping and the matrices
// between a module's space and the simulation space. Nothing here reaches a
// ParticleSystem (that is ParticleFrameOps.h): the modules' sources include
// this header, and the system's header includes the modules'.
#include <cstdint>

#include "core/math/Matrix4x4.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "Runtime/particles/internal/ParticleSystemTypes.h"

// The next value of the process-wide counter (4919 at start): the first call
// returns 4920.
uint32_t NextAutoRandomSeed();

// The box (min, max) through the matrix, as the min and max of its corners.
void TransformBoxCorners(Vector3f& min, Vector3f& max, const Matrix4x4f& m);

// The fixed step of Simulate: the time manager's, or 0.02 s without one.
float ParticleSystemFixedDeltaTime();

// scale = 1 / (max - min), offset = -min x scale.
struct InverseLerpOffsetScale
{
    float scale;
    float offset;
};
InverseLerpOffsetScale CalculateInverseLerpOffsetScale(const Vector2f& range);

// True (and out set) when values in one space act on particles in the other.
bool GetTransformationMatrix(Matrix4x4f& out, bool particlesInWorld, bool valuesInWorld,
                             const Matrix4x4f& localToWorld);
bool GetTransformationMatrices(Matrix4x4f& out, Matrix4x4f& outInverse, bool particlesInWorld, bool valuesInWorld,
                               const Matrix4x4f& localToWorld);
