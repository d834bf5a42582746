#pragma once
// What the frame driver, the sub-emitters and the collision module share
// that reaches the systems themselves: a particle's world state, the
// emission of a sub-emitter from one particle, the kill of a particle with
// its death sub-emitters, and the collision messages.
#include "core/math/Vector3.h"
#include "Runtime/particles/internal/ParticleSystemTypes.h"

#include <cstddef>
#include <cstdint>

class ParticleArrays;
class ParticleCollisionEventBuffer;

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
void KillParticle(const ParticleSystemMainSettings& settings, ParticleSystemRunState& state, ParticleArrays& particles,
                  size_t index, size_t& count);

// One message pair per distinct rigid body (or collider) of the collected
// buffer; main thread.
class ParticleSystem;
void SendCollisionMessages(const ParticleCollisionEventBuffer& buffer, ParticleSystem& system);
