#pragma once
// The one list of playing systems and the frame driver over it: hook 20
// prepares every system on the main thread and runs one job per system
// (those that collide with the world in a group of their own, awaited at
// once); the first SyncAndUpdateAll of the frame (at the latest hook 21)
// waits for the rest and completes every system. Main thread.
#include <cstdint>

#include "core/base/Service.h"
#include "core/memory/dynamic_array.h"
#include "core/threads/JobQueue.h"

class ParticleSystem;

class ParticleUpdateList
{
public:
    static void Create();
    static void Destroy();
    // Null before the class initialisation and after its clean-up.
    static ParticleUpdateList* Get();

    dynamic_array<ParticleSystem*> systems;
    JobSyncPoint collisionJobFence;
    JobSyncPoint otherJobFence;
    bool jobsInFlight = false;
    // The delta time the frame's jobs ran with; completion uses this one.
    float jobsDeltaTime = 0.0f;

    ParticleUpdateList();
};

// Hook 20 and hook 21. The hook reads the frame's delta and number from the
// clock; a second run within one frame number does nothing.
void UpdateAllParticleSystems();
void UpdateAllParticleSystemsWith(float dt, int frame);
void FinishParticleSystemsFrame();
// Waits for the frame's jobs and completes every system; idempotent.
void SyncAndUpdateAllParticleSystems();
// The world-collision ray budget of the frame, shared by the listed systems.
void DistributeRayBudget(int64_t totalBudget);
// The quality level's world-collision ray budget, through
// Service<const ParticleRayBudgetSource>: the particles' registration fills
// it from the quality settings, unset it is 4096 rays.
struct ParticleRayBudgetSource
{
    int64_t (*rays)();
};
