#pragma once
// What several modules and the frame driver share: the counter that seeds
// systems without a fixed seed, the speed-range mapping, the matrices between
// a module's space and the simulation space, a particle's world state, the
// kill of a particle with its death sub-emitters, and the collision messages.
#include <cstdint>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/particles/internal/ParticleSystemTypes.h"

class ParticleArrays;
class ParticleCollisionEventBuffer;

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

// A particle's position and velocity (own plus module) in world space.
void GetParentParticleState(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state,
                            const ParticleArrays& particles, size_t index, Vector3f& position, Vector3f& velocity);

// One emission of a sub-emitter of the given kind (0 birth, 1 collision,
// 2 death) from one particle; returns the particles it emits.
struct SubEmitterSnapshot;
uint64_t EmitFromParentParticle(EmissionAccumulator& accumulator, const SubEmitterSnapshot& snapshot,
                                const ParticleSystemMainSettings& settings, ParticleSystemRunState& state,
                                const ParticleArrays& particles, int kind, int subEmitterIndex, size_t particleIndex,
                                float time, float interval, float length);

// Lets the death sub-emitters emit, moves the last particle into the slot and
// shrinks count; the caller examines the slot again.
void KillParticle(const ParticleSystemMainSettings& settings, ParticleSystemRunState& state,
                  ParticleArrays& particles, size_t index, size_t& count);

// One message pair per distinct rigid body (or collider) of the collected
// buffer; main thread.
class ParticleSystem;
void SendCollisionMessages(const ParticleCollisionEventBuffer& buffer, ParticleSystem& system);
