// The collision module's stored settings. The collision pass itself (planes
// and world rays) fills the frame's plane set and responds to hits; until a
// system's planes are prepared its particles pass through.
#include <algorithm>

#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/ParticleSystem.h"

void CollisionModule::CheckConsistency()
{
    dampen = std::clamp(dampen, 0.0f, 1.0f);
    bounce = std::clamp(bounce, 0.0f, 2.0f);
    energyLossOnCollision = std::clamp(energyLossOnCollision, 0.0f, 1.0f);
    if (!(particleRadius >= 0.01f))
        particleRadius = 0.01f;
}

void ParticleSystem::PrepareCollisionPlanes() {}

void ParticleSystem::UpdateCollisions(ParticleArrays&, size_t, float) {}

void ParticleSystem::FreeCollisionPlanes()
{
    m_State->collisionPlanes = ParticleFrameTable<ParticleCollisionPlane>();
}
