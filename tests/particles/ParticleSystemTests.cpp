// The component: defaults, the stored form and its repairs, playback and
// the simulation's time accounting and emission.
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ForceModules.h"
#include "Runtime/particles/internal/OverLifeModules.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
using particles_test::ParticleFixture;

// A stored system in a layout of the test's choice: out-of-range values and
// an old shape layout.
struct RawCurve
{
    // A bare scalar is enough to test the limits on a curve's value, since the repairs checked
    // below are read back from the scalar.
    float scalar;
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class T> void Transfer(T& t) { t.Transfer(scalar, "scalar"); }
};
// Each value lies below its limit: a lifetime of 0.01 is read as 0.05, a size of -1 as 0 and a
// budget of -5 as 0.
struct RawInitial
{
    RawCurve lifetime{0.01f}, size{-1.0f};
    int32_t maxNumParticles = -5;
    static const char* GetTypeString() { return "InitialModule"; }
    template <class T> void Transfer(T& t)
    {
        t.Transfer(lifetime, "startLifetime");
        t.Transfer(size, "startSize");
        t.Transfer(maxNumParticles, "maxNumParticles");
    }
};
struct RawShape
{
    int version;
    int32_t type;
    // Radius 0 is raised to 0.01, boxY -1 to 0, and arc 400 is cut to 360, so both ends of a range
    // are covered.
    float radius = 0.0f, boxY = -1.0f, arc = 400.0f;
    static const char* GetTypeString() { return "ShapeModule"; }
    template <class T> void Transfer(T& t)
    {
        // The version is chosen by the test and set ahead of the fields, because the reader treats
        // the same shape type differently in version 1 and version 2.
        t.SetVersion(version);
        t.Transfer(type, "type");
        t.Transfer(radius, "radius");
        t.Transfer(boxY, "boxY");
        t.Transfer(arc, "arc");
    }
};
struct RawEmission
{
    int32_t type = 5;
    // What is stored as m_BurstCount is the number of burst entries in use, which the component
    // keeps in burstEntries; its own burstCount holds the particles of each burst. The 9 is cut to
    // 4.
    uint8_t burstCount = 9;
    static const char* GetTypeString() { return "EmissionModule"; }
    template <class T> void Transfer(T& t)
    {
        t.Transfer(type, "m_Type");
        t.Transfer(burstCount, "m_BurstCount");
    }
};
struct RawUV
{
    // Tile counts of 0 and -3 both become 1, and with a single row left the row index 5 can only
    // be 0.
    int32_t tilesX = 0, tilesY = -3, rowIndex = 5;
    // Cycles are cut to a whole number, 2.7 to 2, and the frame value 3 is limited to 1.
    float cycles = 2.7f;
    RawCurve frame{3.0f};
    static const char* GetTypeString() { return "UVModule"; }
    template <class T> void Transfer(T& t)
    {
        t.Transfer(frame, "frameOverTime");
        t.Transfer(tilesX, "tilesX");
        t.Transfer(tilesY, "tilesY");
        t.Transfer(rowIndex, "rowIndex");
        t.Transfer(cycles, "cycles");
    }
};
struct RawRange
{
    Vector2f range{5.0f, 5.0f};
    const char* name;
    static const char* GetTypeString() { return "Generic"; }
};
// The defaults are themselves out of range, so a test changes only what it is about. A length of
// 0.01 is read as 0.1, and the negative delay and speed both become 0.
struct RawSystem
{
    int shapeVersion = 2;
    int32_t shapeType = kShapeConeBase;
    float length = 0.01f, delay = -1.0f, speed = -2.0f;
    // The modules are built anew from their defaults on each call, so repeated passes over the
    // layout see the same values; only the shape takes its version and type from the outer struct.
    template <class T> void Transfer(T& t)
    {
        PPtr<Velto::GameObject> go;
        t.Transfer(go, "m_GameObject");
        t.Transfer(length, "lengthInSec");
        t.Transfer(delay, "startDelay");
        t.Transfer(speed, "speed");
        RawInitial initial;
        t.Transfer(initial, "InitialModule");
        RawShape shape{shapeVersion, shapeType};
        t.Transfer(shape, "ShapeModule");
        RawEmission emission;
        t.Transfer(emission, "EmissionModule");
        RawUV uv;
        t.Transfer(uv, "UVModule");
    }
};
} // namespace

TEST_F(ParticleFixture, NewSystemDefaultsAndItsRenderer)
{
    Velto::GameObject& go = CreateGameObject("Particles", "Transform", "ParticleSystem", nullptr);
    // The fixture destroys what is in this list at the end, so an object created directly has to
    // be added by hand.
    objects.push_back(&go);
    ParticleSystem& ps = *static_cast<ParticleSystem*>(go.FindComponentExact(kClassParticleSystem));
    const ParticleSystemMainSettings& s = ps.GetMainSettings();
    EXPECT_EQ(s.lengthInSec, 5.0f);
    EXPECT_EQ(s.startDelay, 0.0f);
    EXPECT_EQ(s.speed, 1.0f);
    EXPECT_TRUE(s.looping && s.playOnAwake && s.moveWithTransform);
    EXPECT_FALSE(s.prewarm);
    // Playing on awake depends on the world, so the expectation follows its state and holds in
    // both cases; an index of 0 or more means the system is in the update list.
    EXPECT_EQ(ps.IsPlaying(), IsWorldPlaying()) << "played on awake in a playing world";
    EXPECT_EQ(ps.updateListIndex >= 0, IsWorldPlaying());
    EXPECT_EQ(ps.GetInitialModule().maxNumParticles, 1000);

    Velto::Component* renderer = ps.GetGameObject().FindComponentDerivedFrom(kClassParticleSystemRenderer);
    ASSERT_NE(renderer, nullptr) << "a system added in code brings its renderer";
    // Instance ID 0 is the null reference: the renderer comes without a material.
    EXPECT_EQ(static_cast<Renderer*>(renderer)->GetMaterial(0).GetInstanceID(), 0);
}

TEST_F(ParticleFixture, StoredValuesAreRepairedOnRead)
{
    // In version 1 the cone base type implies a random direction, which later became a flag of its
    // own. The same type in version 2 and a box in version 1 must leave the flag off.
    const struct
    {
        int shapeVersion;
        int32_t shapeType;
        bool randomDirection;
    } layouts[] = {{1, kShapeConeBase, true}, {1, kShapeBoxVolume, false}, {2, kShapeConeBase, false}};
    for (const auto& layout : layouts)
    {
        RawSystem raw;
        raw.shapeVersion = layout.shapeVersion;
        raw.shapeType = layout.shapeType;
        // A new system for each layout keeps values repaired in one pass from hiding a failure in
        // the next.
        ParticleSystem& ps = MakeSystem();
        ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassParticleSystem, raw), ps));
        EXPECT_EQ(ps.GetShapeModule().randomDirection, layout.randomDirection) << layout.shapeVersion;

        const ParticleSystemMainSettings& s = ps.GetMainSettings();
        EXPECT_EQ(s.lengthInSec, 0.1f);
        EXPECT_EQ(s.startDelay, 0.0f);
        EXPECT_EQ(s.speed, 0.0f);
        const InitialModule& initial = ps.GetInitialModule();
        EXPECT_EQ(initial.startLifetime.scalar, 0.05f);
        EXPECT_EQ(initial.startSize.scalar, 0.0f);
        EXPECT_EQ(initial.maxNumParticles, 0);
        const ShapeModule& shape = ps.GetShapeModule();
        EXPECT_EQ(shape.radius, 0.01f);
        EXPECT_EQ(shape.boxY, 0.0f);
        EXPECT_EQ(shape.arc, 360.0f);
        EXPECT_EQ(ps.GetEmissionModule().data.type, kEmissionOverTime) << "only 0 and 1 exist";
        EXPECT_EQ(ps.GetEmissionModule().data.burstEntries, 4) << "four entries exist";
        const UVModule& uv = ps.GetUVModule();
        EXPECT_EQ(uv.tilesX, 1);
        EXPECT_EQ(uv.tilesY, 1);
        EXPECT_EQ(uv.rowIndex, 0);
        EXPECT_EQ(uv.cycles, 2.0f);
        EXPECT_EQ(uv.frameOverTime.scalar, 1.0f);
    }
    // The other end of the length's range: 200000 is cut to 100000, while the rest of the layout
    // keeps its defaults.
    RawSystem big;
    big.length = 200000.0f;
    ParticleSystem& ps = MakeSystem();
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassParticleSystem, big), ps));
    EXPECT_EQ(ps.GetMainSettings().lengthInSec, 100000.0f);
}

TEST_F(ParticleFixture, StoredFormRoundTripsEveryModule)
{
    // Seed 99 differs from the seed 1 of the systems read into, so finding 99 afterwards proves
    // that it came from the stored form.
    ParticleSystem& source = MakeSystem(99);
    ParticleSystemMainSettings& s = source.GetMainSettings();
    s.lengthInSec = 3.0f;
    s.startDelay = 0.5f;
    s.looping = false;
    s.moveWithTransform = false;
    source.GetInitialModule().startSpeed.SetScalar(7.0f);
    source.GetInitialModule().startColor.maxColor = Color32(1, 2, 3, 4);
    source.GetInitialModule().maxNumParticles = 77;
    source.GetShapeModule().type = kShapeBoxVolume;
    source.GetEmissionModule().data.burstEntries = 2;
    // The second entry is set rather than the first, so a read that kept only one burst would
    // show.
    source.GetEmissionModule().data.burstCount[1] = 12;
    source.GetSizeModule().SetEnabled(true);
    // This module is left disabled while its curve is changed: the values of a disabled module
    // have to be stored as well.
    source.GetRotationModule().curve.SetScalar(2.0f);
    source.GetColorModule().gradient.minMaxState = kGradientTwoColors;
    source.GetUVModule().tilesX = 4;
    source.GetVelocityModule().inWorldSpace = true;
    source.GetForceModule().randomizePerFrame = true;
    source.GetExternalForcesModule().multiplier = 2.5f;
    source.GetClampVelocityModule().dampen = 0.25f;
    source.GetClampVelocityModule().separateAxis = true;
    source.GetSizeBySpeedModule().range = Vector2f(1, 3);
    source.GetRotationBySpeedModule().range = Vector2f(2, 6);
    source.GetColorBySpeedModule().range = Vector2f(0, 8);
    source.GetCollisionModule().bounce = 1.5f;
    source.GetCollisionModule().collidesWith.m_Bits = 0x0F;
    source.GetSubModule().subEmitters[5] = PPtr<ParticleSystem>(&source);
    // The same values must come back both with the type description in the file and without it.
    for (bool typeTrees : {false, true})
    {
        ParticleSystem& read = MakeSystem(1);
        ASSERT_TRUE(player_test::RoundTrip(source, read, false, typeTrees));
        const ParticleSystemMainSettings& r = read.GetMainSettings();
        EXPECT_EQ(r.lengthInSec, 3.0f);
        EXPECT_EQ(r.startDelay, 0.5f);
        EXPECT_EQ(r.randomSeed, 99u);
        EXPECT_FALSE(r.looping);
        EXPECT_FALSE(r.moveWithTransform);
        EXPECT_EQ(read.GetInitialModule().startSpeed.scalar, 7.0f);
        EXPECT_EQ(read.GetInitialModule().startColor.maxColor, Color32(1, 2, 3, 4));
        EXPECT_EQ(read.GetInitialModule().maxNumParticles, 77);
        EXPECT_EQ(read.GetShapeModule().type, kShapeBoxVolume);
        EXPECT_EQ(read.GetEmissionModule().data.burstEntries, 2);
        EXPECT_EQ(read.GetEmissionModule().data.burstCount[1], 12);
        EXPECT_TRUE(read.GetSizeModule().GetEnabled());
        EXPECT_EQ(read.GetRotationModule().curve.scalar, 2.0f);
        EXPECT_EQ(read.GetColorModule().gradient.minMaxState, kGradientTwoColors);
        EXPECT_EQ(read.GetUVModule().tilesX, 4);
        EXPECT_TRUE(read.GetVelocityModule().inWorldSpace);
        EXPECT_TRUE(read.GetForceModule().randomizePerFrame);
        EXPECT_EQ(read.GetExternalForcesModule().multiplier, 2.5f);
        EXPECT_EQ(read.GetClampVelocityModule().dampen, 0.25f);
        EXPECT_TRUE(read.GetClampVelocityModule().separateAxis);
        EXPECT_EQ(read.GetSizeBySpeedModule().range.y, 3.0f);
        EXPECT_EQ(read.GetRotationBySpeedModule().range.y, 6.0f);
        EXPECT_EQ(read.GetColorBySpeedModule().range.y, 8.0f);
        EXPECT_EQ(read.GetCollisionModule().bounce, 1.5f);
        EXPECT_EQ(read.GetCollisionModule().collidesWith.m_Bits, 0x0Fu);
        // The flag was not set by hand on either system; it is worked out from the curves after
        // they are read.
        EXPECT_TRUE(read.GetInitialModule().startSpeed.isOptimizedCurve) << "the read rebuilds the fast forms";
        EXPECT_FALSE(read.GetState().proceduralSupported) << "world-space systems are stepped";
    }
}

TEST_F(ParticleFixture, SubStepsAndTheCycle)
{
    ParticleSystem& ps = MakeSystem();
    // The span is cut into equal steps under a limit: 0.02 stays whole, 0.05 makes two and 0.1
    // makes four of 0.025. Three steps of 0.0333 would be too long.
    const struct
    {
        float t, step;
    } steps[] = {{0.05f, 0.025f}, {0.02f, 0.02f}, {0.1f, 0.025f}};
    for (const auto& c : steps)
        EXPECT_FLOAT_EQ(ps.ComputeSubStep(false, c.t), c.step) << c.t;

    ParticleSystemRunState& st = ps.GetState();
    ps.GetMainSettings().lengthInSec = 2.0f;
    // 1.99 + 0.02 passes the 2 s end by 0.01, and that excess is kept as the new time so a loop
    // loses nothing; the wrap is counted once.
    st.time = 1.99f;
    ps.AdvanceTime(0.02f);
    EXPECT_NEAR(st.time, 0.01f, 1e-5f);
    EXPECT_EQ(st.loopCount, 1);
    ps.GetMainSettings().looping = false;
    st.time = 1.99f;
    ps.AdvanceTime(0.02f);
    EXPECT_EQ(st.time, 2.0f) << "a non-looping cycle stops at its end";
}

TEST_F(ParticleFixture, StepsFromFramesAndTheStartDelay)
{
    ParticleSystem& ps = MakeSystem();
    ps.GetEmissionModule().data.rate.SetScalar(100.0f);
    ps.GetMainSettings().startDelay = 0.25f;
    ps.Play();
    ASSERT_TRUE(ps.IsPlaying());
    ASSERT_GE(ps.updateListIndex, 0);
    // The frame uses up 0.2 of the 0.25 s delay, so 0.05 s is still owed and the cycle's time does
    // not move.
    Frame(0.2f);
    EXPECT_EQ(ps.GetParticleCount(), 0u) << "the first frame only pays the delay";
    EXPECT_EQ(ps.GetState().time, 0.0f);
    Frame(0.08f);
    // 0.03 s are left after the delay: one sub-step of 0.08 / 3.
    EXPECT_NEAR(ps.GetState().time, 0.08f / 3.0f, 1e-5f) << "the frame that ends the delay steps its excess";
    // 100 per second over 0.0267 s is 2.67 particles, of which only the whole ones start.
    EXPECT_EQ(ps.GetParticleCount(), 2u);

    // Speed 0: nothing is simulated and the bounds stay.
    ps.GetMainSettings().speed = 0.0f;
    // The bounds get a value that no simulation here would produce, so any update of them would
    // show.
    ps.GetState().boundsMax = Vector3f(9, 9, 9);
    Frame(0.1f);
    EXPECT_EQ(ps.GetState().boundsMax, Vector3f(9, 9, 9));
}

TEST_F(ParticleFixture, RateParticlesAreSpreadOverTheStep)
{
    ParticleSystem& ps = MakeSystem();
    // 25 per second over 0.1 s is 2.5 particles: two start and the half is carried to the next
    // step.
    ps.GetEmissionModule().data.rate.SetScalar(25.0f);
    ps.GetInitialModule().startSpeed.SetScalar(0.0f);
    // The run state is set by hand instead of through Play, so that exactly one step of 0.1 s
    // runs, with no delay or frame time involved.
    ps.GetState().playing = true;
    ps.GetState().stopEmitting = false;
    ps.GetState().timeToSimulate = 0.1f;
    ps.RunSteps(ps.GetParticles(), 0, false, 0.1f);
    ASSERT_EQ(ps.GetParticleCount(), 2u);
    EXPECT_NEAR(ps.GetState().emissionAccumulator.carry, 0.5f, 1e-5f);
    // Catch-up u = (k + carry) x spacing: 0.2 and 0.6 of the 0.1 s step at
    // a lifetime of 1 s.
    EXPECT_NEAR(ps.GetParticles().agePercent[0], 2.0f, 1e-3f);
    // The spacing is 1 / 2.5 = 0.4 of the step, so the second particle has u = (1 + 0.5) x 0.4 =
    // 0.6. That is 0.06 s, or 6 percent of its life.
    EXPECT_NEAR(ps.GetParticles().agePercent[1], 6.0f, 1e-3f);

    // A burst in the same step starts its particles without catch-up.
    ParticleSystem& burst = MakeSystem();
    // 20 per second over 0.1 s is exactly two particles, so the carry is 0 and the spacing 0.5.
    burst.GetEmissionModule().data.rate.SetScalar(20.0f);
    burst.GetEmissionModule().data.burstEntries = 1;
    burst.GetEmissionModule().data.burstTime[0] = 0.0f;
    burst.GetState().playing = true;
    burst.GetState().stopEmitting = false;
    burst.GetState().timeToSimulate = 0.1f;
    burst.RunSteps(burst.GetParticles(), 0, false, 0.1f);
    // Two particles from the rate and 30 from the burst. The rate's come first, in slots 0 and 1,
    // and the burst fills the slots from 2 on.
    ASSERT_EQ(burst.GetParticleCount(), 32u);
    EXPECT_EQ(burst.GetParticles().agePercent[0], 0.0f) << "u = (0 + 0) x 0.5";
    EXPECT_NEAR(burst.GetParticles().agePercent[1], 5.0f, 1e-3f) << "u = 0.5";
    for (size_t i = 2; i < 32; ++i)
        EXPECT_EQ(burst.GetParticles().agePercent[i], 0.0f) << i;
}

TEST_F(ParticleFixture, TheBudgetDropsTheSurplus)
{
    ParticleSystem& ps = MakeSystem();
    ps.GetInitialModule().maxNumParticles = 10;
    ParticleArrays& p = ps.GetParticles();
    // The result is the index of the first new particle, which is the count before the call; a
    // caller sets up the particles from there to the new count.
    EXPECT_EQ(ps.AddParticles(p, 8), 0u);
    // 8 + 5 would be 13, so only two of the five are added. The result alone does not tell how
    // many started; the count does.
    EXPECT_EQ(ps.AddParticles(p, 5), 8u);
    EXPECT_EQ(p.GetParticleCount(), 10u);
    // A result equal to the count means an empty range, so a loop from it does nothing.
    EXPECT_EQ(ps.AddParticles(p, 5), 10u) << "at the budget nothing starts";
    EXPECT_GE(p.position.capacity(), 64u) << "reserved in multiples of 64";
}

TEST_F(ParticleFixture, AgeOfExactlyAHundredSurvives)
{
    ParticleSystem& ps = MakeSystem();
    ParticleArrays& p = ps.GetParticles();
    ps.AddParticles(p, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        p.velocity[i] = p.moduleVelocity[i] = p.position[i] = Vector3f(0, 0, 0);
        // An inverse lifetime of 1 is a life of 1 s, so the 0.1 s step adds 10 percent to each
        // age: 90 becomes 100, 95 becomes 105 and 10 becomes 20.
        p.invStartLifetime[i] = 1.0f;
        p.randomSeed[i] = uint32_t(i);
    }
    p.agePercent[0] = 90.0f;  // reaches exactly 100
    p.agePercent[1] = 95.0f;  // passes it
    p.agePercent[2] = 10.0f;
    ps.AgeAndIntegrate(p, 0, 0.1f);
    ASSERT_EQ(p.GetParticleCount(), 2u);
    EXPECT_FLOAT_EQ(p.agePercent[0], 100.0f);
    // Removal fills the gap with the last particle instead of shifting the rest, so the order is
    // not kept and an index held across this call may name another particle.
    EXPECT_EQ(p.randomSeed[1], 2u) << "the last particle moved into the dead one's slot";
}

TEST_F(ParticleFixture, PlayRestartsAndSimulatePauses)
{
    ParticleSystem& ps = MakeSystem();
    ps.Play();
    // A time in the middle of the cycle makes the restart visible; without it the time could be 0
    // for want of any update.
    ps.GetState().time = 1.5f;
    ps.Play();
    EXPECT_EQ(ps.GetState().time, 0.0f) << "a second Play restarts the cycle";
    EXPECT_TRUE(ps.GetState().restartOnPlay);

    ps.Simulate(1.0f, true);
    EXPECT_TRUE(ps.IsPaused());
    // Simulate takes the system out of the update list, where -1 marks a system that is not in it,
    // so later frames do not step it further.
    EXPECT_EQ(ps.updateListIndex, -1);
    EXPECT_GT(ps.GetParticleCount(), 0u);

    // Dead after the span: a non-looping system of 1 s with 1 s particles.
    ps.GetMainSettings().looping = false;
    ps.GetMainSettings().lengthInSec = 1.0f;
    // Emission ends after 1 s and the last particles die by 2 s, well inside the 3.5 s. With
    // nothing left alive the system ends stopped, not paused as above.
    ps.Simulate(3.5f, true);
    EXPECT_EQ(ps.GetParticleCount(), 0u);
    EXPECT_TRUE(ps.IsStopped());
}

TEST_F(ParticleFixture, SimulateWithADelayWaitsTwice)
{
    ParticleSystem& ps = MakeSystem();
    ps.GetMainSettings().startDelay = 0.3f;
    // With no particles from the rate, the count shows only whether the burst at time 0 has been
    // reached.
    ps.GetEmissionModule().data.rate.SetScalar(0.0f);
    ps.GetEmissionModule().data.burstEntries = 1; // 30 at time 0
    ps.Simulate(0.5f, true);
    EXPECT_EQ(ps.GetParticleCount(), 0u) << "0.5 - 0.3 is stepped after another 0.3 of delay";
    // 0.7 - 0.3 leaves 0.4, and the second wait of 0.3 leaves 0.1 s to step, which includes time 0
    // and its burst. With 0.5 only 0.2 was left, less than the second wait.
    ps.Simulate(0.7f, true);
    EXPECT_EQ(ps.GetParticleCount(), 30u);
}

TEST_F(ParticleFixture, ABacklogTooLargeForItsStepsEnds)
{
    // At 3e9 s a 5 s step no longer changes the float backlog.
    ParticleSystem& ps = MakeSystem();
    // Without emission there are no particles to step, so the test is about the backlog alone.
    ps.GetEmissionModule().SetEnabled(false);
    // Floats near 3e9 lie 256 apart, so taking 5 away rounds back to the same number. A loop that
    // waits for the backlog to run down would never finish.
    ps.Simulate(3.0e9f, false);
    EXPECT_TRUE(ps.IsPaused());
    // The remaining backlog is dropped, not kept, so a later frame does not meet it again.
    EXPECT_EQ(ps.GetState().timeToSimulate, 0.0f);
}

TEST_F(ParticleFixture, PrecisionFailureClearsWithTheMessage)
{
    ParticleSystem& ps = MakeSystem();
    ps.GetInitialModule().startLifetime.SetScalar(3.0f);
    // The capture has to exist before Simulate runs, as the message is logged during that call.
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
    ps.Simulate(1000000.0f, true);
    EXPECT_EQ(ps.GetParticleCount(), 0u);
    EXPECT_TRUE(ps.IsStopped());
    bool found = false;
    // The text must stand at the start of the message and the entry must name this system, so a
    // similar message about another object does not count. Other entries may come before or after
    // it.
    for (const auto& e : log.Entries())
        found |= e.message.find("Precision issue while prewarming particle system") == 0 &&
                 e.instanceID == ps.GetInstanceID();
    EXPECT_TRUE(found);
}

TEST_F(ParticleFixture, PrewarmFillsALoopingSystemOnPlay)
{
    ParticleSystem& warm = MakeSystem();
    // Prewarming is for looping systems, which a new system is by default.
    warm.GetMainSettings().prewarm = true;
    warm.GetMainSettings().lengthInSec = 2.0f;
    warm.GetEmissionModule().data.rate.SetScalar(10.0f);
    warm.Play();
    EXPECT_TRUE(warm.IsPlaying());
    // The count settles at rate x lifetime, 10 x 1 s, and not at the 20 emitted over the 2 s
    // cycle, because the older ones have died. One more or less is allowed for particles at the
    // edge of their life.
    EXPECT_NEAR(warm.GetParticleCount(), 10u, 1u) << "a full life of particles at 10 per second";
}

// Writes the seed corpus of fuzz/particle_system_transfer. Run on demand:
// --gtest_also_run_disabled_tests --gtest_filter='*WriteTransferFuzzSeeds'.
TEST_F(ParticleFixture, DISABLED_WriteTransferFuzzSeeds)
{
    const std::string folder = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/particle_system_transfer/";
    // An ASSERT inside the lambda leaves only the lambda, so after a file that cannot be opened
    // the test is marked failed but goes on to the next seed.
    auto save = [&](const std::string& name, const dynamic_array<uint8_t>& bytes) {
        // Binary mode keeps the bytes unchanged on every platform. An existing seed is
        // overwritten, but the folder must already be there, as fopen does not create it.
        FILE* f = std::fopen((folder + name).c_str(), "wb");
        ASSERT_NE(f, nullptr) << folder + name;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    ParticleSystem& ps = MakeSystem(11);
    ps.GetShapeModule().SetEnabled(true);
    ps.GetEmissionModule().data.burstEntries = 2;
    // These modules are switched on so that a system read from the seed has them active when it is
    // stepped, not just their stored values.
    for (ParticleSystemModule* m : std::initializer_list<ParticleSystemModule*>{
             &ps.GetSizeModule(), &ps.GetRotationModule(), &ps.GetColorModule(), &ps.GetUVModule(),
             &ps.GetVelocityModule(), &ps.GetForceModule(), &ps.GetExternalForcesModule(),
             &ps.GetClampVelocityModule(), &ps.GetSizeBySpeedModule(), &ps.GetRotationBySpeedModule(),
             &ps.GetColorBySpeedModule(), &ps.GetCollisionModule(), &ps.GetSubModule()})
        m->SetEnabled(true);
    // Three keys from 0 to 1 still fit the fast curve form, which the seed with many keys further
    // down does not.
    const Keyframe keys[3] = {Keyframe(0, 0, 1, 1), Keyframe(0.4f, 2, 0, 0), Keyframe(1, 1, -1, -1)};
    ps.GetSizeModule().curve.maxCurve.Assign(keys, keys + 3);
    ps.GetSizeModule().curve.minMaxState = kMinMaxTwoCurves;
    ps.GetVelocityModule().x.minMaxState = kMinMaxCurve;
    ps.GetColorModule().gradient.minMaxState = kGradientTwoGradients;
    // Both byte orders, each with and without type trees, give four files, for example
    // ParticleSystem_big_trees.
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            SerializedFileWriterOptions options;
            options.bigEndian = big;
            options.typeTrees = trees;
            SerializedFileWriter writer(options);
            writer.AddObject(&ps, 1);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(writer.Write(bytes));
            save(std::string("ParticleSystem") + (big ? "_big" : "_little") + (trees ? "_trees" : "_plain"), bytes);
        }
    // Curves of many keys take the slow loops and the general forms.
    ParticleSystem& many = MakeSystem(12);
    many.GetVelocityModule().SetEnabled(true);
    many.GetForceModule().SetEnabled(true);
    for (MinMaxCurve* c : {&many.GetVelocityModule().x, &many.GetForceModule().y,
                           &many.GetInitialModule().startLifetime})
    {
        // The default keys are removed first, so the curve holds just the 200 added below.
        c->maxCurve = AnimationCurve();
        // Dividing by 199 puts the first key at 0 and the last at exactly 1. The values run from 0
        // to 6 and start again, so neighbouring segments differ.
        for (int i = 0; i < 200; ++i)
            c->maxCurve.AddKey(Keyframe(i / 199.0f, float(i % 7)));
        c->minMaxState = kMinMaxCurve;
    }
    SerializedFileWriterOptions options;
    options.typeTrees = true;
    SerializedFileWriter writer(options);
    writer.AddObject(&many, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(writer.Write(bytes));
    save("ParticleSystem_many_keys", bytes);
    // World collisions with a cache of an unusable voxel size.
    ParticleSystem& world = MakeSystem(13);
    // Gravity pulls the particles down from the start height of 0.2, and the burst provides some
    // from time 0.
    world.GetInitialModule().gravityModifier = 1.0f;
    world.GetEmissionModule().data.burstEntries = 1;
    world.GetTransform().SetPosition(Vector3f(0, 0.2f, 0));
    CollisionModule& collision = world.GetCollisionModule();
    collision.SetEnabled(true);
    collision.type = kCollisionWorld;
    collision.quality = kCollisionQualityCached;
    collision.voxelSize = -1.0f;
    collision.collisionMessages = true;
    {
        SerializedFileWriterOptions worldOptions;
        worldOptions.typeTrees = true;
        SerializedFileWriter worldWriter(worldOptions);
        worldWriter.AddObject(&world, 1);
        dynamic_array<uint8_t> worldBytes(kMemTempAlloc);
        ASSERT_TRUE(worldWriter.Write(worldBytes));
        save("ParticleSystem_world_collision", worldBytes);
    }
    // The defaults alone make this seed: version 2 of the shape, with values that the read has to
    // repair.
    RawSystem wild;
    save("ParticleSystem_wild_values", player_test::FileWithLayout(kClassParticleSystem, wild));
    RawSystem oldShape;
    // Version 1 with the default cone base type leads the read through the conversion that turns
    // on the random direction.
    oldShape.shapeVersion = 1;
    save("ParticleSystem_shape_v1", player_test::FileWithLayout(kClassParticleSystem, oldShape));
}
