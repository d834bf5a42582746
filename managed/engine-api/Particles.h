#pragma once
// VeltoEngine.ParticleSystem: the start size, the one property of a particle
// system that scripts reach natively; everything else goes through the
// generic component calls. VeltoEngine.Particle: the legacy particle record, a plain value that
// scripts may fill; the engine reads none.
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/Physics.h"

namespace VeltoEngine
{
struct ParticleSystem : Component
{
    float get_startSize();
    void set_startSize(float value);
};

struct Particle
{
    Vector3 m_Position;
    Vector3 m_Velocity;
    float m_Size;
    float m_Rotation;
    float m_AngularVelocity;
    float m_Energy;
    float m_StartEnergy;
    Color m_Color;

    Vector3 get_position() { return m_Position; }
    void set_position(Vector3 value) { m_Position = value; }
    Vector3 get_velocity() { return m_Velocity; }
    void set_velocity(Vector3 value) { m_Velocity = value; }
    float get_size() { return m_Size; }
    void set_size(float value) { m_Size = value; }
    float get_rotation() { return m_Rotation; }
    void set_rotation(float value) { m_Rotation = value; }
    float get_angularVelocity() { return m_AngularVelocity; }
    void set_angularVelocity(float value) { m_AngularVelocity = value; }
    float get_energy() { return m_Energy; }
    void set_energy(float value) { m_Energy = value; }
    float get_startEnergy() { return m_StartEnergy; }
    void set_startEnergy(float value) { m_StartEnergy = value; }
    Color get_color() { return m_Color; }
    void set_color(Color value) { m_Color = value; }
};
static_assert(sizeof(Particle) == 60, "the record's layout");
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::ParticleSystem, "VeltoEngine", "ParticleSystem")
AMBREL_MANAGED_NAME(VeltoEngine::Particle, "VeltoEngine", "Particle")
