// ParticleSystem: the internal-call wrappers of the start size and the
// registration; Collider's registration.
#include "managed/engine-api/Particles.h"

namespace VeltoEngine
{
// The start size is not kept on the C++ side: the getter and setter both go to the engine, so a
// value read here is the engine's current one.
float ParticleSystem::get_startSize()
{
    // The signature text and the hand-written function pointer type describe the same call twice,
    // and the compiler can't compare them. A change to one needs the same change in the other.
    return AMBREL_ICALL("VeltoEngine.ParticleSystem::get_startSize()", float (*)(ParticleSystem*))(this);
}

// The value is forwarded as given, with no clamping or check for negative sizes.
void ParticleSystem::set_startSize(float value)
{
    AMBREL_ICALL("VeltoEngine.ParticleSystem::set_startSize(System.Single)", void (*)(ParticleSystem*, float))
    (this, value);
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineParticles)
{
    using namespace ambrel;
    using namespace VeltoEngine;

    // The parent is given by name and has to agree with the C++ base, Component.
    DefineClass<ParticleSystem>(kEngineAssembly, "VeltoEngine", "ParticleSystem")
        .Parent("VeltoEngine", "Component")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&ParticleSystem::get_startSize>("get_startSize")
        .Method<&ParticleSystem::set_startSize>("set_startSize");
    using P = Particle;
    // Field names are bound to member addresses, so a renamed or added member has to be changed
    // here too. The sizes add up to the asserted 60 bytes: two vectors of 12, five floats of 4 and
    // a colour of 16.
    DefineValueType<Particle>(kEngineAssembly, "VeltoEngine", "Particle")
        .Field("m_Position", &P::m_Position, kFieldPrivate)
        .Field("m_Velocity", &P::m_Velocity, kFieldPrivate)
        .Field("m_Size", &P::m_Size, kFieldPrivate)
        .Field("m_Rotation", &P::m_Rotation, kFieldPrivate)
        .Field("m_AngularVelocity", &P::m_AngularVelocity, kFieldPrivate)
        .Field("m_Energy", &P::m_Energy, kFieldPrivate)
        .Field("m_StartEnergy", &P::m_StartEnergy, kFieldPrivate)
        .Field("m_Color", &P::m_Color, kFieldPrivate)
        .Method<&P::get_position>("get_position")
        .Method<&P::set_position>("set_position")
        .Method<&P::get_velocity>("get_velocity")
        .Method<&P::set_velocity>("set_velocity")
        .Method<&P::get_size>("get_size")
        .Method<&P::set_size>("set_size")
        .Method<&P::get_rotation>("get_rotation")
        .Method<&P::set_rotation>("set_rotation")
        .Method<&P::get_angularVelocity>("get_angularVelocity")
        .Method<&P::set_angularVelocity>("set_angularVelocity")
        .Method<&P::get_energy>("get_energy")
        .Method<&P::set_energy>("set_energy")
        .Method<&P::get_startEnergy>("get_startEnergy")
        .Method<&P::set_startEnergy>("set_startEnergy")
        .Method<&P::get_color>("get_color")
        .Method<&P::set_color>("set_color");
}
