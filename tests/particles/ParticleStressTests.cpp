// The frame's jobs against the main thread: while the systems that do not
// collide still simulate on the workers, the main thread re-parents their
// transforms and, as scripts do after waiting for the particles, stops,
// clears, restarts, simulates and destroys systems that feed each other as
// sub-emitters. Meant for the thread sanitizer; the checks are the update
// list's invariant and the particle budgets.
#include "core/threads/JobQueue.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ForceModules.h"
#include "tests/particles/ParticleTestSupport.h"

#include <algorithm>
#include <vector>

namespace
{
using particles_test::ParticleFixture;

class StressFixture : public ParticleFixture
{
protected:
    ParticleSystem& MakeBusy(int i, Transform& plane)
    {
        ParticleSystem& ps = MakeSystem(100 + uint32_t(i));
        ps.GetEmissionModule().data.rate.SetScalar(400.0f);
        ps.GetInitialModule().startLifetime.SetScalar(0.3f);
        ps.GetInitialModule().gravityModifier = 1.0f;
        ps.GetInitialModule().maxNumParticles = 500;
        ps.GetExternalForcesModule().SetEnabled(i % 2 == 0);
        if (i % 3 == 0)
        {
            CollisionModule& c = ps.GetCollisionModule();
            c.SetEnabled(true);
            c.planes[0] = PPtr<Transform>(&plane);
            c.collisionMessages = true;
        }
        return ps;
    }

    void Chain(std::vector<ParticleSystem*>& systems)
    {
        // Each one's deaths and hits feed the next one.
        for (size_t i = 0; i < systems.size(); ++i)
        {
            SubModule& sub = systems[i]->GetSubModule();
            sub.SetEnabled(true);
            ParticleSystem* next = systems[(i + 1) % systems.size()];
            sub.subEmitters[2] = PPtr<ParticleSystem>(next);
            sub.subEmitters[4] = PPtr<ParticleSystem>(next);
        }
    }

    static void ExpectListConsistent()
    {
        const ParticleUpdateList* list = ParticleUpdateList::Get();
        ASSERT_NE(list, nullptr);
        for (size_t i = 0; i < list->systems.size(); ++i)
            EXPECT_EQ(list->systems[i]->updateListIndex, int32_t(i));
    }
};
} // namespace

TEST_F(StressFixture, JobsInFlightWhileTheMainThreadChangesSystems)
{
    const bool ownQueue = GetWorkerJobQueue() == nullptr;
    if (ownQueue)
        CreateWorkerJobQueue();
    Velto::GameObject& floor = CreateGameObject("Floor", "Transform", nullptr);
    Velto::GameObject& holderA = CreateGameObject("HolderA", "Transform", nullptr);
    Velto::GameObject& holderB = CreateGameObject("HolderB", "Transform", nullptr);
    objects.insert(objects.end(), {&floor, &holderA, &holderB});
    floor.GetTransform().SetPosition(Vector3f(0, -0.5f, 0));

    constexpr int kSystems = 12;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < kSystems; ++i)
        systems.push_back(&MakeBusy(i, floor.GetTransform()));
    Chain(systems);
    for (ParticleSystem* ps : systems)
        ps->Play();

    for (int f = 0; f < 60; ++f)
    {
        UpdateAllParticleSystemsWith(0.02f, ++frame);
        // Transforms are the scene's, read only while the systems prepare.
        ParticleSystem& moved = *systems[size_t(f) % systems.size()];
        moved.GetTransform().SetParent(f % 2 ? &holderA.GetTransform() : &holderB.GetTransform(), 0);
        holderA.GetTransform().SetPosition(Vector3f(0.01f * float(f), 0, 0));

        const size_t k = size_t(f * 7) % systems.size();
        ParticleSystem& target = *systems[k];
        switch (f % 5)
        {
        case 0:
            SyncAndUpdateAllParticleSystems();
            target.Stop();
            break;
        case 1:
            SyncAndUpdateAllParticleSystems();
            target.Clear();
            break;
        case 2:
            SyncAndUpdateAllParticleSystems();
            target.Play();
            break;
        case 3:
        {
            // Its destruction waits for the frame's jobs itself.
            Velto::GameObject& go = target.GetGameObject();
            objects.erase(std::find(objects.begin(), objects.end(), &go));
            DestroyObjectImmediate(&go, true);
            systems[k] = &MakeBusy(int(k), floor.GetTransform());
            Chain(systems);
            systems[k]->Play();
            break;
        }
        default:
            SyncAndUpdateAllParticleSystems();
            target.Simulate(0.1f, false);
            target.Play();
            break;
        }
        FinishParticleSystemsFrame();
        ExpectListConsistent();
        for (ParticleSystem* ps : systems)
            ASSERT_LE(ps->GetParticleCount(), 500u);
    }
    size_t alive = 0;
    for (ParticleSystem* ps : systems)
        alive += ps->GetParticleCount();
    EXPECT_GT(alive, 0u);
    for (ParticleSystem* ps : systems)
    {
        ps->OnDeactivate();
        ps->GetTransform().SetParent(nullptr, 0); // the fixture destroys each on its own
    }
    if (ownQueue)
        DestroyWorkerJobQueue();
}
