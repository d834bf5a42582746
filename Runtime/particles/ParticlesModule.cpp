// The particles module: the update list, the two player-loop steps, the
// completion every reader of particles waits for, and the ray budget.
#include "Runtime/particles/Particles.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/QualitySettings.h"
#include "core/log/CallbackArray.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/meshes/LocalWind.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/particles/ParticlePhysics.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ForceModules.h"
#include "Runtime/particles/internal/InitialModule.h"
#include "Runtime/particles/internal/ParticleNeighbours.h"
#include "Runtime/particles/internal/ParticleSharedOps.h"
#include "Runtime/particles/internal/ParticleFrameOps.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/internal/ParticleUpdateList.h"
#include "Runtime/loop/PlayerLoopOrder.h"

namespace
{
// Null until ParticleUpdateList::Create and again after Destroy, so the functions below that go
// through it test it first. The list holds plain pointers to the systems and does not own them;
// each listed system keeps its own position in updateListIndex.
ParticleUpdateList* gUpdateList = nullptr;
// The frame whose update step last ran: a second run in the same frame (a
// scene load completing between the steps) would advance every system twice.
int gLastUpdatedFrame = -1;

// A step with a smaller delta does nothing at all, and it returns before the frame number is
// recorded, so a later call in the same frame with a larger delta can still advance the systems.
constexpr float kMinFrameDelta = 0.0001f;
// Caps only the memory reserved when a system joins the list, not the number of particles it may
// hold.
constexpr uint32_t kMaxReservedParticles = 50000;
// Up to 124 systems are scheduled from a stack array of 2 * 124 entries; the 125th makes the step
// take the array from the temp allocator.
constexpr size_t kStackJobEntries = 124;

// Runs on a worker. The ray budget and the delta are read from the system itself, so both have to
// be written before the job is submitted.
void RunSystemJob(void* userData)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    system.UpdateSystem(system.GetParticles(), false, false, system.frameRayBudget, system.jobDeltaTime);
}

// The enabled flag alone decides, so plane and world collision both count. The answer picks the
// job list, and with it whether the update step waits for the system before returning.
bool CollidesWithWorldOrPlanes(ParticleSystem& system)
{
    return system.GetCollisionModule().GetEnabled();
}

// DistributeRayBudget asks this in three separate loops and needs the same answer each time, which
// is why it changes the countdowns only after the last of them.
bool TakesRayBudget(ParticleSystem& system)
{
    const CollisionModule& collision = system.GetCollisionModule();
    return system.IsActive() && collision.GetEnabled() && collision.type == kCollisionWorld &&
           system.raySkipCountdown == 0;
}

// Larger systems first so that the workers finish together.
void SortByParticleCount(JobListItem* jobs, size_t n)
{
    // The comparison has to stay strict: with >= two systems of equal count would each come before
    // the other, which std::sort does not allow.
    std::sort(jobs, jobs + n, [](const JobListItem& a, const JobListItem& b) {
        return static_cast<ParticleSystem*>(a.userData)->GetParticleCount() >
               static_cast<ParticleSystem*>(b.userData)->GetParticleCount();
    });
}

class ParticlesModule final : public IParticleSystem
{
public:
    void SyncAndUpdateAll() override { SyncAndUpdateAllParticleSystems(); }
};

void RunAfterSceneLoad(int, AwakeFromLoadQueue&, int)
{
    // Both steps run back to back here. The update may return early, for a tiny delta or a frame
    // already stepped, and the finish still runs.
    UpdateAllParticleSystems();
    FinishParticleSystemsFrame();
}

// The loop's particle steps run only while the module is up.
void ParticlesUpdateStep()
{
    if (Service<IParticleSystem>::Get() != nullptr)
        UpdateAllParticleSystems();
}

void ParticlesFrameEndStep()
{
    if (Service<IParticleSystem>::Get() != nullptr)
        FinishParticleSystemsFrame();
}

void CreateParticlesModule()
{
    Service<IParticleSystem>::Set(velto::NewWithLabel<ParticlesModule>(kMemParticles));
    GetGlobalCallbacks().afterLevelPostLoad.Register(&RunAfterSceneLoad);
}

void DestroyParticlesModule()
{
    // The slot is cleared before the module is deleted, so the loop steps, which test the slot,
    // find null rather than a dead module. The cast gives the delete the same type the module was
    // created with.
    IParticleSystem* module = Service<IParticleSystem>::Get();
    Service<IParticleSystem>::Set(nullptr);
    velto::DeleteWithLabel(static_cast<ParticlesModule*>(module), kMemParticles);
    GetGlobalCallbacks().afterLevelPostLoad.Unregister(&RunAfterSceneLoad);
}

void NoParticlesModuleWork() {}

void RegisterParticlesModuleCallbacks(ModuleCallbackLists& lists)
{
    lists.initialize.Register(&CreateParticlesModule);
    lists.registeredUnused.Register(&NoParticlesModuleWork);
    lists.cleanup.Register(&DestroyParticlesModule);
}

const ModuleRegistrationRow kParticlesModuleRows[] = {
    {"ParticleSystem", &RegisterParticlesModuleCallbacks},
};

const ClassRegistrationRow kParticlesClassRows[] = {
    {kClassParticleSystem, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass,
     nullptr, &ParticleSystem::CleanupClass},
};
} // namespace

// ---- what the simulation reads of its neighbours

bool PhysicsGravity(Vector3f& gravity)
{
    // On false the output is left untouched, so the caller has to test the result before using the
    // vector.
    const IPhysicsGravity* physics = Service<IPhysicsGravity>::Get();
    if (physics == nullptr)
        return false;
    gravity = physics->GetGravity();
    return true;
}

int64_t QualityRayBudget()
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    return quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 4096;
}

int SceneWindZones(ParticleWindSourceInfo* out, int capacity)
{
    int n = 0;
    for (const WindZoneInfo* zone : GetWindManager().GetZones())
    {
        // Zones past the capacity are dropped in list order, with no regard to their strength or
        // distance.
        if (n >= capacity)
            break;
        // Mode 0 stays 0 and every other mode becomes 1; the last two fields are always zero.
        out[n++] = ParticleWindSourceInfo{zone->position, zone->forward, zone->mode == 0 ? 0 : 1, zone->radius,
                                          zone->mainStrength, 0.0f, 0.0f};
    }
    return n;
}

void RegisterParticles()
{
    AddClassRegistrationRows(kParticlesClassRows);
    AddModuleRegistrationRows(kParticlesModuleRows);
    RegisterParticleRendering();
    // The three sources are static because the services hand out their addresses long after this
    // function has returned.
    static const ParticleGravitySource kGravity{&PhysicsGravity};
    static const ParticleRayBudgetSource kRayBudget{&QualityRayBudget};
    static const ParticleWindSources kWind{&SceneWindZones};
    Service<const ParticleGravitySource>::Set(&kGravity);
    Service<const ParticleRayBudgetSource>::Set(&kRayBudget);
    Service<const ParticleWindSources>::Set(&kWind);
    AddPlayerLoopCallback(kStagePreLateUpdate, kOrderParticles, &ParticlesUpdateStep);
    AddPlayerLoopCallback(kStagePostLateUpdate, kOrderParticles, &ParticlesFrameEndStep);
}

// ---- the list

ParticleUpdateList::ParticleUpdateList() : systems(kMemDynamicArray)
{
    systems.reserve(32);
}

void ParticleUpdateList::Create()
{
    if (gUpdateList == nullptr)
        gUpdateList = velto::NewWithLabel<ParticleUpdateList>(kMemParticles);
}

void ParticleUpdateList::Destroy()
{
    if (gUpdateList == nullptr)
        return;
    // Jobs hold raw pointers to the systems and work on their particles, so both groups must have
    // ended before the list goes away.
    WaitForJobSyncPoint(gUpdateList->collisionJobFence);
    WaitForJobSyncPoint(gUpdateList->otherJobFence);
    // With the index back at -1 a system that outlives the list can be removed again harmlessly,
    // or join a list created later.
    for (ParticleSystem* system : gUpdateList->systems)
        system->updateListIndex = -1;
    velto::DeleteWithLabel(gUpdateList, kMemParticles);
    gUpdateList = nullptr;
}

ParticleUpdateList* ParticleUpdateList::Get()
{
    return gUpdateList;
}

void ParticleSystem::AddToUpdateList()
{
    // Joining twice is a no-op, which keeps a system from being stepped by two jobs at once.
    // Without a list the index stays -1.
    if (updateListIndex >= 0 || gUpdateList == nullptr)
        return;
    updateListIndex = static_cast<int32_t>(gUpdateList->systems.size());
    gUpdateList->systems.push_back(this);
    // The smallest of three limits wins: a budget of 1000 and an estimate of 300 reserve 300,
    // while a budget and an estimate of 200000 reserve 50000.
    const uint32_t reserve = std::min(m_InitialModule.GetBudget(), std::min(EstimateMaxParticles(), kMaxReservedParticles));
    m_Particles.Reserve(reserve);
}

// Removal in constant time: the last system takes the freed place, so list order is not kept.
// Removing index 1 of five moves the system at index 4 to index 1 and updates its index. Loops
// that remove while walking must therefore look at the same index again.
void ParticleSystem::RemoveFromUpdateList()
{
    if (updateListIndex < 0 || gUpdateList == nullptr)
    {
        updateListIndex = -1;
        return;
    }
    dynamic_array<ParticleSystem*>& systems = gUpdateList->systems;
    const size_t index = static_cast<size_t>(updateListIndex);
    updateListIndex = -1;
    ParticleSystem* last = systems.back();
    systems[index] = last;
    // When the removed system is itself the last one, its index must keep the -1 set above instead
    // of getting its old position back.
    if (last != this)
        last->updateListIndex = static_cast<int32_t>(index);
    systems.pop_back();
}

namespace
{
// A product of curve ranges as a particle count: infinite, negative or NaN
// ranges (empty curves give infinities) count as nothing or as the cap
// instead of an undefined conversion.
uint32_t CountFromFloat(double value)
{
    // Negating the comparison also catches NaN, which 0 times infinity gives and which a plain
    // value <= 0 would let through.
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(value);
}
} // namespace

// Steady emission plus the fullest run of bursts that can be alive together. With a lifetime of 5
// and a rate of 10 the first part is 50; bursts of 30, 20 and 40 at times 0, 4 and 6 give runs of
// 50, 60 and 40, so the estimate is 110. The inner loop stops at the first burst out of reach,
// which relies on ascending burst times. Sums are 64-bit and clamped only at the end.
uint32_t ParticleSystem::EstimateMaxParticles() const
{
    const double lifetime = GetLargestStartLifetime();
    const double rate = m_EmissionModule.data.rate.GetScalarRange().second;
    const uint32_t fromRate = CountFromFloat(lifetime * rate);
    const EmissionData& e = m_EmissionModule.data;
    const int bursts = e.GetBurstEntries();
    uint64_t largest = 0;
    for (int i = 0; i < bursts; ++i)
    {
        uint64_t sum = e.burstCount[i];
        for (int j = i + 1; j < bursts && double(e.burstTime[j]) <= double(e.burstTime[i]) + lifetime; ++j)
            sum += e.burstCount[j];
        largest = std::max(largest, sum);
    }
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t(fromRate) + largest, 4294967295u));
}

// ---- the ray budget

void DistributeRayBudget(int64_t total)
{
    if (gUpdateList == nullptr)
        return;
    dynamic_array<ParticleSystem*>& systems = gUpdateList->systems;
    int64_t sharing = 0;
    for (ParticleSystem* s : systems)
    {
        const int32_t q = s->GetCollisionModule().quality;
        // A change of quality restarts the skipping. Quality 2 starts at 4 and counts down once
        // per step, so it gets no rays for four steps, a budget on the fifth, and then one in
        // every five. Other qualities have interval 0 and are never skipped.
        if (q != s->collisionQuality)
        {
            s->raySkipInterval = s->raySkipCountdown = q == 2 ? 4 : 0;
            s->collisionQuality = q;
        }
        s->frameRayBudget = 0;
        if (!TakesRayBudget(*s))
            continue;
        // Quality 0 or below gets one ray per particle and takes nothing from the shared total.
        if (q <= 0)
            s->frameRayBudget = static_cast<int32_t>(std::min<size_t>(s->GetParticleCount(), INT32_MAX));
        else
            ++sharing;
    }
    if (sharing > 0)
    {
        // First an even share, cut to the particle count, then the leftovers in list order. A
        // total of 100 for systems of 10, 80 and 60 particles gives a share of 33 and budgets of
        // 10, 33 and 33; the remaining 24 go to the second, which ends at 57. A negative total
        // gives everyone 0.
        const int64_t share = std::max<int64_t>(total / sharing, 0);
        int64_t left = total;
        for (ParticleSystem* s : systems)
            if (TakesRayBudget(*s) && s->collisionQuality >= 1)
            {
                s->frameRayBudget = static_cast<int32_t>(std::min<int64_t>(share, int64_t(s->GetParticleCount())));
                left = std::max<int64_t>(left - s->frameRayBudget, 0);
            }
        for (ParticleSystem* s : systems)
            if (TakesRayBudget(*s) && s->collisionQuality >= 1)
            {
                const int64_t extra = std::min<int64_t>(int64_t(s->GetParticleCount()) - s->frameRayBudget, left);
                s->frameRayBudget += static_cast<int32_t>(extra);
                left -= extra;
            }
    }
    // Every listed system counts down, including those whose collision is off. At 0 the interval
    // is loaded again, so a system that just had its turn starts skipping.
    for (ParticleSystem* s : systems)
        s->raySkipCountdown = s->raySkipCountdown != 0 ? s->raySkipCountdown - 1 : s->raySkipInterval;
}

// ---- the steps

void UpdateAllParticleSystemsWith(float dt, int frame)
{
    ParticleUpdateList* list = gUpdateList;
    if (list == nullptr || dt < kMinFrameDelta)
        return;
    // Jobs of an earlier frame still out are completed first.
    SyncAndUpdateAllParticleSystems();
    // Tested after the completion above, so a repeated call in one frame still finishes
    // outstanding jobs. A negative frame number turns the test off.
    if (frame >= 0 && frame == gLastUpdatedFrame)
        return;
    gLastUpdatedFrame = frame;

    dynamic_array<ParticleSystem*>& systems = list->systems;
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem* s = systems[i];
        if (s->IsActive())
        {
            // Set before the jobs start: what they request for other systems is emitted later by
            // SyncAndUpdateAllParticleSystems, once no job is running on a target.
            s->GetState().deferSubEmission = true;
            s->PrepareForUpdate(false, dt);
            ++i;
        }
        else
            s->RemoveFromUpdateList(); // the last one moves here and is examined next
    }
    list->jobsInFlight = true;
    list->jobsDeltaTime = dt;
    const ParticleRayBudgetSource* budget = Service<const ParticleRayBudgetSource>::Get();
    // Has to follow the preparation loop, which drops inactive systems, and precede the
    // submission, because the jobs read the budgets.
    DistributeRayBudget(budget != nullptr ? budget->rays() : 4096);

    const size_t n = systems.size();
    JobListItem stackJobs[2 * kStackJobEntries];
    dynamic_array<JobListItem> heapJobs(kMemTempAlloc);
    JobListItem* collision = stackJobs;
    if (n > kStackJobEntries)
    {
        heapJobs.resize_uninitialized(2 * n);
        collision = heapJobs.data();
    }
    // Each half has room for all n systems, so neither can overflow however the systems divide.
    JobListItem* other = collision + n;
    size_t collisionCount = 0, otherCount = 0;
    for (ParticleSystem* s : systems)
    {
        s->jobDeltaTime = dt;
        const JobListItem job = {&RunSystemJob, s};
        if (CollidesWithWorldOrPlanes(*s))
            collision[collisionCount++] = job;
        else
            other[otherCount++] = job;
    }
    SortByParticleCount(collision, collisionCount);
    SortByParticleCount(other, otherCount);
    // Collision jobs are kicked at once and waited for before this function returns. The others
    // may run on until SyncAndUpdateAllParticleSystems, and until then their particles must not be
    // touched from the main thread.
    if (collisionCount > 0)
        SubmitJobList(list->collisionJobFence, collision, static_cast<uint32_t>(collisionCount), kJobKickImmediate);
    if (otherCount > 0)
        SubmitJobList(list->otherJobFence, other, static_cast<uint32_t>(otherCount), kJobKickQueued);
    if (!list->collisionJobFence.IsEmpty())
        WaitForJobSyncPoint(list->collisionJobFence);
}

void UpdateAllParticleSystems()
{
    const GameClock clock = GetGameClock();
    UpdateAllParticleSystemsWith(clock.deltaTime, clock.frameCount);
}

void SyncAndUpdateAllParticleSystems()
{
    ParticleUpdateList* list = gUpdateList;
    // Cheap when nothing is out, so any reader of particles can call it first. The flag is cleared
    // before the completion work below, which makes a nested call return here.
    if (list == nullptr || !list->jobsInFlight)
        return;
    if (!list->collisionJobFence.IsEmpty())
        WaitForJobSyncPoint(list->collisionJobFence);
    if (!list->otherJobFence.IsEmpty())
        WaitForJobSyncPoint(list->otherJobFence);
    // The frame's jobs ran with a delta of at least the threshold, so every
    // prepared system is completed: its requests emitted, its tables freed.
    // Systems that completion appends to the list were not prepared and
    // wait for the next frame.
    list->jobsInFlight = false;
    const size_t prepared = list->systems.size();
    // Every request is emitted before any system frees its frame tables: a
    // target's catch-up steps use its own tables of this frame, whatever
    // its place in the list.
    for (size_t i = 0; i < prepared && i < list->systems.size(); ++i)
        if (list->systems[i]->GetState().subEmitRequestCount > 0)
            list->systems[i]->ProcessSubEmitRequests();
    for (size_t i = 0; i < prepared && i < list->systems.size(); ++i)
        list->systems[i]->UpdateFinished();
}

void FinishParticleSystemsFrame()
{
    ParticleUpdateList* list = gUpdateList;
    if (list == nullptr)
        return;
    SyncAndUpdateAllParticleSystems();

    // Scripts receive the messages and may deactivate or destroy any system:
    // the walk goes over the IDs taken before it and looks each one up again.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    for (ParticleSystem* s : list->systems)
        if (s->IsActive() && s->GetCollisionModule().collisionMessages)
            ids.push_back(s->GetInstanceID());
    for (InstanceID id : ids)
    {
        ParticleSystem* s = dynamic_instanceid_cast<ParticleSystem>(Object::IDToPointer(id));
        // A message sent earlier in this loop may have destroyed the system, taken it off the list
        // or deactivated it; each case is skipped.
        if (s == nullptr || s->updateListIndex < 0 || !s->IsActive())
            continue;
        s->GetParticles().collisionEvents.Swap();
        SendCollisionMessages(s->GetParticles().collisionEvents, *s);
    }

    dynamic_array<ParticleSystem*>& systems = list->systems;
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem* s = systems[i];
        ParticleSystemRunState& st = s->GetState();
        // Runs after the messages, since scripts may have changed the counts or flags. An empty
        // system that may still emit stays listed; only one told to stop emitting ends its
        // playback here.
        if (s->GetParticleCount() == 0 && st.playing && st.stopEmitting)
        {
            st.playing = false;
            // The index is not advanced, because another system may have moved into this place.
            s->RemoveFromUpdateList();
        }
        else
            ++i;
    }
}
