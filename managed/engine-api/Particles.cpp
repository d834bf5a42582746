// ParticleSystem: the internal-call wrappers of the start size and the
// registration; Collider's registration.
#include "managed/engine-api/Particles.h"

namespace VeltoEngine
{
float ParticleSystem::get_startSize()
{
    return AMBREL_ICALL("VeltoEngine.ParticleSystem::get_startSize()", float (*)(ParticleSystem*))(this);
}

void ParticleSystem::set_startSize(float value)
{
    AMBREL_ICALL("VeltoEngine.ParticleSystem::set_startSize(System.Single)", void (*)(ParticleSystem*, float))(this,
                                                                                                              value);
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineParticles)
{
    using namespace ambrel;
    using namespace VeltoEngine;

    DefineClass<ParticleSystem>(kEngineAssembly, "VeltoEngine", "ParticleSystem")
        .Parent("VeltoEngine", "Component")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&ParticleSystem::get_startSize>("get_startSize")
        .Method<&ParticleSystem::set_startSize>("set_startSize");
    DefineClass<Collider>(kEngineAssembly, "VeltoEngine", "Collider").Parent("VeltoEngine", "Component");
}
