#pragma once
// What the simulation reads of its neighbours, as the particles'
// registration installs it in the simulation's slots.
#include <cstdint>

#include "core/math/Vector3.h"

struct ParticleWindSourceInfo;

// The 3D physics world's gravity; false without a 3D physics module (the 2D
// world's gravity is of another world). Asked from the jobs.
bool PhysicsGravity(Vector3f& gravity);
// The current quality level's world-collision rays; 4096 without quality
// settings. Main thread.
int64_t QualityRayBudget();
// The scene's wind zones, the ones tree wind reads. Main thread.
int SceneWindZones(ParticleWindSourceInfo* out, int capacity);
