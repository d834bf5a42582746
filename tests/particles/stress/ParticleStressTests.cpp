// Particle jobs in flight on the workers while the main thread does what
// scripts and the frame do to particle systems: the start size through the
// bindings, drawing (alone and batched, with renderer-less children merged),
// deactivation and reactivation, destruction and re-creation, re-parenting,
// stopping, clearing and playing again. Every reader or writer of a system
// finishes the frame's jobs first; the thread sanitizer build runs this too.
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/CameraManager.h"
#include "core/threads/JobQueue.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ParticleUpdateList.h"
#include "managed/engine-api/Particles.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
namespace VE = VeltoEngine;

// The particles module as the player installs it; the bindings reach the
// frame's completion through it.
class Module final : public IParticleSystem
{
public:
    void SyncAndUpdateAll() override { SyncAndUpdateAllParticleSystems(); }
};

struct Stress : ::testing::Test
{
    static void SetUpTestSuite()
    {
        apitest::StartEngineApi();
        bindingtest::StartObjectModel();
        bindingtest::InstallMonoManager();
    }
    void SetUp() override
    {
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        device->GetRecordingVBO()->keepContents = false;
        device->recordCalls = false;
        if (Service<IParticleSystem>::Get() == nullptr)
            Service<IParticleSystem>::Set(&module);
        ownQueue = GetWorkerJobQueue() == nullptr;
        if (ownQueue)
            CreateWorkerJobQueue();
    }
    void TearDown() override
    {
        for (Velto::GameObject* go : roots)
            go->GetTransform().SetParent(nullptr, kLocalPositionStays);
        for (Velto::GameObject* go : roots)
            DestroyGameObjectHierarchy(*go);
        if (ownQueue)
            DestroyWorkerJobQueue();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        if (Service<IParticleSystem>::Get() == &module)
            Service<IParticleSystem>::Set(nullptr);
    }

    ParticleSystem& Make(int i)
    {
        Velto::GameObject& go = CreateGameObject("Stressed", "Transform", "ParticleSystem", nullptr);
        ParticleSystem& ps = *go.QueryComponent<ParticleSystem>();
        ps.GetMainSettings().randomSeed = 100u + uint32_t(i);
        ps.GetMainSettings().moveWithTransform = i % 2 == 0;
        ps.GetEmissionModule().data.rate.SetScalar(3000.0f);
        ps.GetInitialModule().gravityModifier = 0.5f;
        ps.GetCollisionModule().SetEnabled(i % 3 == 0); // the group awaited at once
        go.QueryComponent<ParticleSystemRenderer>()->GetSettingsForWrite().sortMode = i % 4;
        ps.Play();
        return ps;
    }

    Module module;
    std::unique_ptr<velto::test::RecordingGfxDevice> device = std::make_unique<velto::test::RecordingGfxDevice>();
    std::vector<Velto::GameObject*> roots;
    bool ownQueue = false;
    VertexChannelBindings channels;
};

TEST_F(Stress, ScriptsAndDrawingMeetSystemsWhoseJobsAreInFlight)
{
    constexpr int kSystems = 6;
    for (int i = 0; i < kSystems; ++i)
        roots.push_back(&Make(i).GetGameObject());
    int frame = 50000;
    for (int f = 0; f < 240; ++f)
    {
        UpdateAllParticleSystemsWith(0.02f, ++frame); // the jobs run from here on
        const int k = f % kSystems;
        ParticleSystem& ps = *roots[size_t(k)]->QueryComponent<ParticleSystem>();
        auto* managed = reinterpret_cast<VE::ParticleSystem*>(GetOrCreateScriptingObject(&ps));
        switch (f % 6)
        {
        case 0:
            managed->set_startSize(managed->get_startSize() + 0.01f);
            break;
        case 1:
        {
            // Under its neighbour or back to the top; the neighbour draws.
            Transform& t = ps.GetTransform();
            if (t.GetParent() == nullptr)
                t.SetParent(&roots[size_t((k + 1) % kSystems)]->GetTransform(), kLocalPositionStays);
            else
                t.SetParent(nullptr, kLocalPositionStays);
            roots[size_t((k + 1) % kSystems)]->QueryComponent<ParticleSystemRenderer>()->Render(0, channels);
            break;
        }
        case 2:
            ps.GetGameObject().SetActive(false);
            ps.GetGameObject().SetActive(true);
            ps.Play();
            break;
        case 3:
        {
            // Its children are other systems of the test: they stay.
            Transform& t = ps.GetTransform();
            while (t.GetChildrenCount() > 0)
                t.GetChild(0).SetParent(nullptr, kLocalPositionStays);
            DestroyGameObjectHierarchy(*roots[size_t(k)]);
            roots[size_t(k)] = &Make(k).GetGameObject();
            break;
        }
        case 4:
            // A script that read the start size goes on to stop and clear.
            (void)managed->get_startSize();
            ps.Stop();
            ps.Clear();
            ps.Play();
            break;
        default:
        {
            std::vector<RenderBatchEntry> entries;
            for (Velto::GameObject* go : roots)
                if (ParticleSystemRenderer* r = go->QueryComponent<ParticleSystemRenderer>())
                    entries.push_back({Matrix4x4f(Matrix4x4f::IdentityTag{}), r, 0, 0});
            if (!entries.empty())
                entries[0].renderer->RenderBatched(entries.data(), int(entries.size()), channels);
            break;
        }
        }
        FinishParticleSystemsFrame();

        const ParticleUpdateList* list = ParticleUpdateList::Get();
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->jobsInFlight) << "frame " << f;
        for (size_t i = 0; i < list->systems.size(); ++i)
            ASSERT_EQ(list->systems[i]->updateListIndex, int32_t(i)) << "frame " << f;
    }
    size_t drawn = 0;
    for (Velto::GameObject* go : roots)
        drawn += go->QueryComponent<ParticleSystem>()->GetParticleCount();
    EXPECT_GT(drawn, 0u);
    EXPECT_GT(device->GetRecordingVBO()->drawCount, 0u);
}
} // namespace
