#pragma once
// VeltoEngine.ParticleSystem: the start size, the one property of a particle
// system that scripts reach natively; everything else goes through the
// generic component calls. VeltoEngine.Collider: the base of the 3D
// colliders (a primitive's), which scripts only find and destroy.
#include "managed/engine-api/Objects.h"

namespace VeltoEngine
{
struct ParticleSystem : Component
{
    float get_startSize();
    void set_startSize(float value);
};

struct Collider : Component
{
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::ParticleSystem, "VeltoEngine", "ParticleSystem")
AMBREL_MANAGED_NAME(VeltoEngine::Collider, "VeltoEngine", "Collider")
