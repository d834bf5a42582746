#pragma once
// The particle renderer's stored settings as the vertex writers and the sort
// read them, and its sort modes.
#include <cstdint>

enum ParticleSortMode : int32_t
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1,
    kParticleSortYoungestFirst = 2,
    kParticleSortOldestFirst = 3,
};

enum
{
    kParticleRendererMeshSlots = 4,
};

// The stored settings the vertex writers read.
struct ParticleRendererSettings
{
    int32_t renderMode = 0;
    int32_t sortMode = kParticleSortNone;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
};
