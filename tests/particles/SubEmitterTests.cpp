// Sub-emitters end to end: the module's lookups, the birth test, death and
// collision bursts through the frame driver's deferred requests, the
// emission frame along the parent's motion and the fixed-step catch-up.
#include "core/math/Quaternion.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ForceModules.h"
#include "Runtime/particles/internal/ParticleNeighbours.h"
#include "Runtime/particles/internal/ParticleSubEmitters.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/ScopedServiceTable.h"

#include <cmath>
#include <vector>

namespace
{
using particles_test::ParticleFixture;

GameClock gClock;
GameClock TestClock()
{
    return gClock;
}

int EastWind(ParticleWindSourceInfo* out, int capacity)
{
    if (capacity < 1)
        return 0;
    out[0] = ParticleWindSourceInfo{Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0, 1.0f, 2.0f, 0.0f, 0.0f};
    return 1;
}

class SubEmitterFixture : public ParticleFixture
{
protected:
    void SetUp() override
    {
        m_SavedWind = Service<const ParticleWindSources>::Get();
        gClock = GameClock();
        player.Override().getGameClock = &TestClock;
    }
    void TearDown() override
    {
        player.Restore();
        Service<const ParticleWindSources>::Set(m_SavedWind);
        ParticleFixture::TearDown();
    }

    // Emits `count` particles at time 0 and nothing else.
    static void BurstOnly(ParticleSystem& ps, uint16_t count)
    {
        EmissionData& e = ps.GetEmissionModule().data;
        e.rate.SetScalar(0.0f);
        e.burstEntries = 1;
        e.burstTime[0] = 0.0f;
        e.burstCount[0] = count;
    }

    // A target: ten particles per emission, leaving at speed 1.
    ParticleSystem& MakeTarget()
    {
        ParticleSystem& t = MakeSystem(11);
        BurstOnly(t, 10);
        t.GetInitialModule().startSpeed.SetScalar(1.0f);
        t.GetInitialModule().startLifetime.SetScalar(1.0f);
        return t;
    }

    // One particle that flies along world +x at speed 3 (the system turned a
    // quarter about y) and dies 0.04 s after its birth.
    ParticleSystem& MakeDyingParent(ParticleSystem& target)
    {
        ParticleSystem& p = MakeSystem(12);
        p.GetTransform().SetRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
        BurstOnly(p, 1);
        p.GetInitialModule().startSpeed.SetScalar(3.0f);
        p.GetInitialModule().startLifetime.SetScalar(0.04f);
        p.GetSubModule().SetEnabled(true);
        p.GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(&target);
        return p;
    }

    velto::test::ScopedServiceTable<PlayerServiceFunctions> player;
    const ParticleWindSources* m_SavedWind = nullptr;
};
} // namespace

TEST_F(SubEmitterFixture, ListsSkipEmptySlotsAndOtherKindsAreEmpty)
{
    ParticleSystem& parent = MakeSystem();
    ParticleSystem& a = MakeSystem();
    ParticleSystem& b = MakeSystem();
    SubModule& sub = parent.GetSubModule();
    sub.subEmitters[1] = PPtr<ParticleSystem>(&a); // only "subEmitterBirth1"
    sub.subEmitters[4] = PPtr<ParticleSystem>(&b);
    sub.subEmitters[5] = PPtr<ParticleSystem>(&a);
    ParticleSystem* out[SubModule::kSlotsPerKind] = {};
    ASSERT_EQ(sub.GetEmitters(kSubEmitterBirth, out), 1);
    EXPECT_EQ(out[0], &a) << "the first of its kind is index 0";
    EXPECT_EQ(sub.CountSubEmitters(kSubEmitterCollision), 0);
    EXPECT_EQ(sub.CountSubEmitters(kSubEmitterDeath), 2);
    EXPECT_EQ(sub.CountSubEmitters(3), 0);
    EXPECT_EQ(sub.CountSubEmitters(-1), 0);
    ParticleSystem* all[SubModule::kSlots] = {};
    EXPECT_EQ(sub.GetSubEmitters(all), 3);
}

TEST_F(SubEmitterFixture, BirthEmittersEmitOnlyInTheirWindow)
{
    // A target with delay 1 and length 2 emits from parents aged [1, 3); a
    // looping one from every parent older than its delay.
    struct Case
    {
        bool looping;
        std::vector<int> emitting; // parent particles, by index
    } cases[] = {{false, {1, 2}}, {true, {1, 2, 3, 4}}};
    const float ages[] = {0.5f, 1.5f, 2.9f, 3.1f, 10.0f};
    for (const Case& c : cases)
    {
        ParticleSystem& target = MakeSystem();
        target.GetMainSettings().startDelay = 1.0f;
        target.GetMainSettings().lengthInSec = 2.0f;
        target.GetMainSettings().looping = c.looping;
        target.GetEmissionModule().data.rate.SetScalar(15.0f);
        ParticleSystem& parent = MakeSystem();
        parent.GetSubModule().SetEnabled(true);
        parent.GetSubModule().subEmitters[1] = PPtr<ParticleSystem>(&target);
        parent.GetState().deferSubEmission = true;
        parent.PrepareForUpdate(false, 0.1f);
        ParticleArrays& p = parent.GetParticles();
        p.Resize(5);
        for (size_t i = 0; i < 5; ++i)
        {
            p.position[i] = Vector3f(float(i), 0, 0);
            p.velocity[i] = p.moduleVelocity[i] = Vector3f(0, 0, 0);
            p.invStartLifetime[i] = 0.05f;
            p.agePercent[i] = ages[i] * 5.0f;
            p.emitAccumulators[0][i] = 0.0f;
        }
        parent.UpdateBirthEmitters(p, 0, 5, 0.1f);
        const ParticleSystemRunState& st = parent.GetState();
        std::vector<int> emitting;
        for (int32_t r = 0; r < st.subEmitRequestCount; ++r)
        {
            EXPECT_EQ(st.subEmitRequests[r].kind, kSubEmitterBirth);
            EXPECT_EQ(st.subEmitRequests[r].index, 0);
            EXPECT_EQ(st.subEmitRequests[r].totalCount, 1);
            emitting.push_back(int(st.subEmitRequests[r].position.x));
        }
        EXPECT_EQ(emitting, c.emitting) << "looping " << c.looping;
        EXPECT_TRUE(target.GetState().isSubEmitter);
        EXPECT_TRUE(target.GetState().stopEmitting) << "a sub-emitter never emits on its own";
        parent.UpdateFinished();
    }
}

TEST_F(SubEmitterFixture, ADeathBurstLeavesAlongTheMotionAgedByTheFixedSteps)
{
    // The parent dies in the first 0.025 s step of its second frame; the
    // second step adds 0.025 s to the request, which the target catches up
    // in whole fixed steps. The clock's own delta is below the frame
    // threshold: the frame that ran must still deliver and free everything.
    // A target never prepared still places them in its own space.
    struct Case
    {
        float fixed;
        float caughtUp; // seconds the new particles were aged
        float targetX;  // where the target stands
    } cases[] = {{0.02f, 0.02f, 0.0f}, {0.01f, 0.02f, 0.0f}, {0.03f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
                 {0.02f, 0.02f, 5.0f}};
    for (const Case& c : cases)
    {
        gClock.fixedDeltaTime = c.fixed;
        gClock.deltaTime = 0.00005f;
        ParticleSystem& target = MakeTarget();
        target.GetTransform().SetPosition(Vector3f(c.targetX, 0, 0));
        ParticleSystem& parent = MakeDyingParent(target);
        parent.Play();
        Frame(0.05f);
        ASSERT_EQ(parent.GetParticleCount(), 1u);
        EXPECT_EQ(target.GetParticleCount(), 0u);
        EXPECT_FALSE(target.IsPlaying()) << "never played";
        Frame(0.05f);
        EXPECT_EQ(parent.GetParticleCount(), 0u);
        EXPECT_EQ(parent.GetState().subEmitRequests, nullptr) << c.fixed;
        EXPECT_EQ(parent.GetState().deathSubEmitters.count, 0) << c.fixed;
        ASSERT_EQ(target.GetParticleCount(), 10u) << c.fixed;
        for (size_t i = 0; i < 10; ++i)
        {
            const ParticleArrays& t = target.GetParticles();
            EXPECT_NEAR(t.velocity[i].x, 1.0f, 1e-5f) << "along the parent's motion";
            EXPECT_NEAR(t.velocity[i].z, 0.0f, 1e-5f);
            EXPECT_NEAR(t.position[i].x, 0.075f + c.caughtUp - c.targetX, 1e-5f) << c.fixed << " at " << c.targetX;
            EXPECT_NEAR(t.agePercent[i], c.caughtUp * 100.0f, 1e-3f) << c.fixed;
        }
        EXPECT_TRUE(target.IsPlaying()) << "started by its first particles";
        EXPECT_GE(target.updateListIndex, 0);
        EXPECT_TRUE(target.GetState().stopEmitting);
        for (int f = 0; f < 15 && target.IsPlaying(); ++f)
            Frame(0.1f);
        EXPECT_FALSE(target.IsPlaying()) << "stops when they have died";
        EXPECT_EQ(target.updateListIndex, -1);
        parent.OnDeactivate();
    }
}

TEST_F(SubEmitterFixture, TheCatchUpUsesTheTargetsTablesWhateverTheListOrder)
{
    // The target is playing (emitting nothing) with wind on: its catch-up
    // step must see this frame's wind whether its own completion comes
    // before or after its parent's.
    static const ParticleWindSources kEastWind{&EastWind};
    Service<const ParticleWindSources>::Set(&kEastWind);
    gClock.fixedDeltaTime = 0.02f;
    for (bool targetFirst : {true, false})
    {
        // Its own emission stops once it is a sub-emitter, before any job.
        ParticleSystem& target = MakeTarget();
        target.GetExternalForcesModule().SetEnabled(true);
        ParticleSystem& parent = MakeDyingParent(target);
        if (targetFirst)
            target.Play();
        parent.Play();
        if (!targetFirst)
            target.Play();
        // One long-lived particle keeps the target in the frame.
        ParticleArrays& own = target.GetParticles();
        own.Resize(1);
        own.position[0] = own.velocity[0] = own.moduleVelocity[0] = Vector3f(0, 0, 0);
        own.agePercent[0] = 0.0f;
        own.invStartLifetime[0] = 0.01f;
        ASSERT_EQ(target.updateListIndex < parent.updateListIndex, targetFirst);
        Frame(0.05f);
        Frame(0.05f);
        ASSERT_EQ(target.GetParticleCount(), 11u) << targetFirst;
        for (size_t i = 1; i < 11; ++i)
            EXPECT_NEAR(target.GetParticles().velocity[i].x, 1.0f + 2.0f * 0.02f, 1e-5f)
                << "one wind step of 0.02 s; target first: " << targetFirst;
        target.OnDeactivate();
        parent.OnDeactivate();
    }
}

TEST_F(SubEmitterFixture, AHitFiresTheCollisionSubEmittersAndItsKillTheDeathOnes)
{
    ParticleSystem& onHit = MakeTarget();
    ParticleSystem& onDeath = MakeTarget();
    BurstOnly(onDeath, 4);
    ParticleSystem& parent = MakeSystem();
    Velto::GameObject& plane = CreateGameObject("Plane", "Transform", nullptr);
    objects.push_back(&plane);
    CollisionModule& c = parent.GetCollisionModule();
    c.SetEnabled(true);
    c.planes[0] = PPtr<Transform>(&plane.GetTransform());
    c.minKillSpeed = 100.0f; // the hit kills
    parent.GetSubModule().SetEnabled(true);
    parent.GetSubModule().subEmitters[3] = PPtr<ParticleSystem>(&onHit); // collision 1: index 0
    parent.GetSubModule().subEmitters[5] = PPtr<ParticleSystem>(&onDeath);
    // Outside a frame the sub-emitters are filled at once, into their
    // second stores.
    parent.PrepareForUpdate(false, 0.02f);
    ParticleArrays& p = parent.GetParticles();
    p.Resize(1);
    p.position[0] = Vector3f(2, 0.005f, 0);
    p.velocity[0] = Vector3f(0, -1, 0);
    p.moduleVelocity[0] = Vector3f(0, 0, 0);
    p.agePercent[0] = 1.0f;
    p.invStartLifetime[0] = 1.0f;
    parent.UpdateCollisions(p, 0, 0.02f);
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    ASSERT_EQ(onHit.GetSecondaryParticles().GetParticleCount(), 10u);
    ASSERT_EQ(onDeath.GetSecondaryParticles().GetParticleCount(), 4u);
    for (ParticleSystem* t : {&onHit, &onDeath})
    {
        const Vector3f at = t->GetSecondaryParticles().position[0];
        EXPECT_NEAR(at.x, 2.0f, 1e-5f);
        EXPECT_NEAR(at.y, 0.015f, 1e-5f) << "where the bounce left it";
        EXPECT_NEAR(t->GetSecondaryParticles().velocity[0].y, 1.0f, 1e-5f) << "along its motion after the bounce";
        EXPECT_TRUE(t->IsPlaying());
    }
    parent.UpdateFinished();
}
