#pragma once
// VeltoEngine.ParticleSystem: the start size, the one property of a particle
// system that scripts reach natively; everything else goes through the
// generic component calls.
#include "managed/engine-api/Objects.h"

namespace VeltoEngine
{
struct ParticleSystem : Component
{
    float get_startSize();
    void set_startSize(float value);
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::ParticleSystem, "VeltoEngine", "ParticleSystem")
