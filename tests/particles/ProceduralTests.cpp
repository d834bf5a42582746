// The closed-form mode: recorded emissions rebuilt into particles, the
// renderer mode that rules it out, and culling with the rebuild on resume.
#include "Runtime/objects/GameManager.h"
#include "Runtime/particles/internal/ForceModules.h"
#include "tests/particles/ParticleTestSupport.h"

#include <cmath>

namespace
{
using particles_test::ParticleFixture;

// Compares particles rebuilt from emission records with particles advanced step by step, and
// checks when the closed form may be used. Systems of one known shape, 20 particles per second
// with a life of 2 seconds, give a steady count of 40 to measure against. Support is cached in the
// run state, so it has to be computed again after a module changes. The culling test moves the
// stored cull time back instead of waiting.
bool Stretched(const ParticleSystem&, ParticleRendererInfo& info)
{
    info.renderMode = kParticleRenderStretched;
    return true;
}

// MakeSystem is protected in the base fixture, so it comes in as a member pointer. Default
// arguments do not pass through such a pointer, hence the explicit seed, which also makes any two
// of these systems alike.
ParticleSystem& Fountain(ParticleFixture& f, ParticleSystem& (ParticleFixture::*make)(uint32_t))
{
    ParticleSystem& ps = (f.*make)(21);
    ps.GetEmissionModule().data.rate.SetScalar(20.0f);
    ps.GetInitialModule().startSpeed.SetScalar(5.0f);
    ps.GetInitialModule().startLifetime.SetScalar(2.0f);
    ps.GetState().proceduralSupported = ps.ComputeProceduralSupport();
    return ps;
}

// Makes MakeSystem public so that the tests can take its address for Fountain.
class ProceduralFixture : public ParticleFixture
{
public:
    using ParticleFixture::MakeSystem;
};
} // namespace

TEST_F(ProceduralFixture, ClosedFormMatchesTheSteppedParticles)
{
    ParticleSystem& closed = Fountain(*this, &ProceduralFixture::MakeSystem);
    ParticleSystem& stepped = Fountain(*this, &ProceduralFixture::MakeSystem);
    ASSERT_TRUE(closed.ComputeProceduralSupport());
    stepped.GetForceModule().randomizePerFrame = true;
    stepped.GetForceModule().SetEnabled(true); // rules the closed form out
    stepped.GetState().proceduralSupported = stepped.ComputeProceduralSupport();
    ASSERT_FALSE(stepped.UseProcedural());
    // Three seconds exceed the life of 2, so births and deaths are already in balance.
    closed.Simulate(3.0f, true);
    stepped.Simulate(3.0f, true);
    EXPECT_FALSE(closed.GetState().emissionRecords.empty()) << "the closed form ran";
    EXPECT_TRUE(stepped.GetState().emissionRecords.empty());
    EXPECT_NEAR(double(closed.GetParticleCount()), double(stepped.GetParticleCount()), 1.0);
    EXPECT_NEAR(double(closed.GetParticleCount()), 40.0, 1.0) << "two seconds of life at 20 per second";
    // Straight up +z at 5 units per second: each particle is where its age puts it.
    const ParticleArrays& p = closed.GetParticles();
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        // Turns percent of life back into seconds: 50 percent with an inverse lifetime of 0.5 is
        // 0.5 / 0.5 = 1 second, which puts the particle at z = 5.
        const float age = p.agePercent[i] * 0.01f / p.invStartLifetime[i];
        EXPECT_NEAR(p.position[i].z, 5.0f * age, 1e-3f) << i;
    }
}

TEST_F(ProceduralFixture, DeadRecordsAreDroppedAndStretchingSteps)
{
    ParticleSystem& ps = Fountain(*this, &ProceduralFixture::MakeSystem);
    ParticleSystemRunState& st = ps.GetState();
    st.emissionRecords.push_back(EmissionRecord{0.0f, 5.0f, 0.0f, 0.1f, 3, 3}); // older than any life
    st.emissionRecords.push_back(EmissionRecord{0.0f, 0.5f, 0.0f, 0.1f, 2, 2});
    // The rebuild discards the record aged 5 seconds, past the life of 2, and keeps the one aged
    // 0.5 with its two particles.
    ps.RegenerateProcedural();
    ASSERT_EQ(st.emissionRecords.size(), 1u);
    EXPECT_EQ(st.emissionRecords[0].count, 2);
    EXPECT_EQ(ps.GetParticleCount(), 2u);

    const ParticleRendererHooks* saved = Service<const ParticleRendererHooks>::Get();
    static const ParticleRendererHooks kStretched{&Stretched, nullptr, nullptr, nullptr};
    Service<const ParticleRendererHooks>::Set(&kStretched);
    EXPECT_FALSE(ps.UseProcedural());
    // With no renderer hooks at all, nothing reports a stretched mode and the closed form is
    // allowed again.
    Service<const ParticleRendererHooks>::Set(nullptr);
    EXPECT_TRUE(ps.UseProcedural());
    Service<const ParticleRendererHooks>::Set(saved);
}

TEST_F(ProceduralFixture, ANonLoopingSystemCulledTooLongIsClearedOnResume)
{
    if (!IsWorldPlaying())
        GTEST_SKIP() << "culling needs a playing world";
    ParticleSystem& ps = Fountain(*this, &ProceduralFixture::MakeSystem);
    ps.GetMainSettings().looping = false;
    ps.Play();
    ps.Cull();
    ASSERT_TRUE(ps.GetState().culled);
    // A culled system leaves the update list, so only the resume can bring it up to date.
    EXPECT_EQ(ps.updateListIndex, -1);
    ps.GetState().cullTime -= 100.0; // far beyond the cycle and a life
    ps.ResumeAfterCull();
    EXPECT_FALSE(ps.GetState().culled);
    EXPECT_TRUE(ps.IsStopped());
    EXPECT_EQ(ps.GetParticleCount(), 0u);

    // A looping one is rebuilt where it would be.
    ParticleSystem& loop = Fountain(*this, &ProceduralFixture::MakeSystem);
    loop.Play();
    loop.Cull();
    loop.GetState().cullTime -= 10.0;
    loop.ResumeAfterCull();
    EXPECT_TRUE(loop.IsPlaying());
    // Ten seconds emit 200 particles, but only those from the last 2 seconds are alive: 20 * 2 =
    // 40.
    EXPECT_NEAR(double(loop.GetParticleCount()), 40.0, 1.0);
}
