// The frame driver: the update list through hook 20 and hook 21, the
// completion every reader waits for, the ray budget; and the long-span
// machinery of Simulate (sub-emitter chains, the carry of the skipped span).
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ForceModules.h"
#include "Runtime/particles/internal/ParticleNeighbours.h"
#include "core/threads/JobQueue.h"
#include "Runtime/particles/internal/ParticleSharedOps.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
using particles_test::ParticleFixture;

// Runs whole particle systems through the driver's two hooks and through direct calls, then reads
// back list positions, counts, budgets and emission carry. Hook 20 prepares the listed systems and
// starts their work; completion, forced early by SyncAndUpdateAllParticleSystems or reached
// through hook 21, hands the bounds over and releases the frame's tables. Several tests stop
// between those two points, since that is where a start, a destruction or a second update can
// disturb the list. File-level globals carry state into the plain-function callbacks, so they have
// to be set and cleared around the test that uses them.
int gHandedBounds = 0;
// Armed by a test to start one system from inside the completion walk; null means the callback
// only counts.
ParticleSystem* gStartDuringCompletion = nullptr;

// Stands in for the renderer's bounds callback. The count rises once per completed system, which
// lets the tests tell how many systems a completion covered.
void CountHandedBounds(ParticleSystem&)
{
    ++gHandedBounds;
    // A system that starts while the list is being completed appends to it.
    if (gStartDuringCompletion != nullptr)
    {
        // The global is cleared before Play, so the start happens once even though the callback
        // runs again for the systems that follow.
        ParticleSystem* start = gStartDuringCompletion;
        gStartDuringCompletion = nullptr;
        start->Play();
    }
}

// Writes a single wind source and returns how many were written; with no room in the table it
// writes nothing and returns 0.
int OneWindSource(ParticleWindSourceInfo* out, int capacity)
{
    if (capacity < 1)
        return 0;
    out[0] = ParticleWindSourceInfo{Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0, 1.0f, 2.0f, 0.0f, 0.0f};
    return 1;
}

// Puts a counting bounds callback and, where a test wants one, a wind provider into the global
// services. The services hold plain pointers, so what they point at has to outlive its
// registration.
class HookedFixture : public ParticleFixture
{
protected:
    void SetUp() override
    {
        // The counter is global and keeps its value from the previous test, so each test starts it
        // again from 0.
        gHandedBounds = 0;
        m_SavedHooks = Service<const ParticleRendererHooks>::Get();
        m_SavedWind = Service<const ParticleWindSources>::Get();
        if (m_SavedHooks != nullptr)
            m_Hooks = *m_SavedHooks; // the renderer's, but the bounds come here
        m_Hooks.handBounds = &CountHandedBounds;
        Service<const ParticleRendererHooks>::Set(&m_Hooks);
    }
    void TearDown() override
    {
        // The saved pointers go back before the base class destroys the objects. The service would
        // otherwise still point at m_Hooks, a member that dies with this fixture.
        Service<const ParticleRendererHooks>::Set(m_SavedHooks);
        Service<const ParticleWindSources>::Set(m_SavedWind);
        // A test that failed before the completion ran could leave this armed with a system about
        // to be destroyed.
        gStartDuringCompletion = nullptr;
        ParticleFixture::TearDown();
    }

    // Copy of the registered hooks with handBounds replaced; the other callbacks keep working as
    // before.
    ParticleRendererHooks m_Hooks;
    const ParticleRendererHooks* m_SavedHooks = nullptr;
    const ParticleWindSources* m_SavedWind = nullptr;
};
} // namespace

TEST_F(HookedFixture, TinyFramesDoNothing)
{
    ParticleSystem& ps = MakeSystem();
    ps.Play();
    // Deltas of 0 and 0.00005 are both below what the driver acts on, so firstUpdate stays set and
    // no bounds are handed over. The 0.02 frame then shows that the skipped ones left the system
    // ready to start.
    Frame(0.0f);
    Frame(0.00005f);
    EXPECT_TRUE(ps.GetState().firstUpdate) << "not prepared";
    EXPECT_EQ(gHandedBounds, 0) << "not completed";
    Frame(0.02f);
    EXPECT_FALSE(ps.GetState().firstUpdate);
    EXPECT_EQ(gHandedBounds, 1);
    SyncAndUpdateAllParticleSystems();
    EXPECT_EQ(gHandedBounds, 1) << "a second completion in the frame does nothing";
}

TEST_F(HookedFixture, CompletionFreesTheFrameTablesWhateverTheClockSays)
{
    // The frame's delta is what the jobs ran with: the clock of this program
    // reads 0, which must not leave the systems uncompleted.
    static const ParticleWindSources kOneWindSource{&OneWindSource};
    // The provider is static because the service keeps its address; TearDown puts the earlier one
    // back.
    Service<const ParticleWindSources>::Set(&kOneWindSource);
    ParticleSystem& ps = MakeSystem();
    ps.GetExternalForcesModule().SetEnabled(true);
    ps.Play();
    // Only hook 20 runs here, so the wind table can be seen while it is filled: one source now, a
    // null pointer after the completion.
    UpdateAllParticleSystemsWith(0.02f, ++frame);
    EXPECT_EQ(ps.GetState().windSources.count, 1);
    SyncAndUpdateAllParticleSystems();
    EXPECT_EQ(ps.GetState().windSources.data, nullptr);
    EXPECT_EQ(gHandedBounds, 1);
    // Closes the frame after the early completion, keeping the two hooks paired for the next test.
    FinishParticleSystemsFrame();
}

TEST_F(HookedFixture, InactiveSystemsLeaveTheListAndTheMovedOneIsPrepared)
{
    ParticleSystem& a = MakeSystem();
    ParticleSystem& b = MakeSystem();
    a.Play();
    b.Play();
    // The order matters: the removal of a has to bring b from the end of the list into slot 0.
    // Were b first, the case of a moved system would not arise.
    ASSERT_LT(a.updateListIndex, b.updateListIndex);
    // Inactive without its deactivation having reached the system.
    a.GetGameObject().SetSelfActive(false);
    // The system is still in the list at this point, so it is the driver that must notice the
    // inactive object and drop it.
    a.GetGameObject().ClearActiveCache();
    Frame(0.02f);
    EXPECT_EQ(a.updateListIndex, -1);
    EXPECT_EQ(b.updateListIndex, 0);
    EXPECT_FALSE(b.GetState().firstUpdate) << "the last system moved into the slot is still prepared";
}

TEST_F(HookedFixture, ManySystemsAdvanceLikeFew)
{
    // 125 systems take the job lists off the stack.
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 125; ++i)
    {
        ParticleSystem& ps = MakeSystem();
        // Each system gets its own rate, so a job that ran with another system's data shows up as
        // a wrong count. Over 0.1 seconds, i = 0 gives about 5 particles and i = 120 about 17.
        ps.GetEmissionModule().data.rate.SetScalar(50.0f + i);
        ps.Play();
        systems.push_back(&ps);
    }
    Frame(0.1f);
    for (int i = 0; i < 125; ++i)
        EXPECT_NEAR(double(systems[i]->GetParticleCount()), (50 + i) / 10.0, 1.0) << i;
}

TEST_F(HookedFixture, AFinishedSystemLeavesTheList)
{
    ParticleSystem& ps = MakeSystem();
    ps.GetMainSettings().looping = false;
    // The cycle ends at 0.1 seconds and the last particle lives 0.1 more, so about 0.2 seconds is
    // enough. The loop allows 20 frames of 0.03, or 0.6 seconds, and its bound keeps a system that
    // never leaves the list from hanging the test.
    ps.GetMainSettings().lengthInSec = 0.1f;
    ps.GetInitialModule().startLifetime.SetScalar(0.1f);
    ps.GetEmissionModule().data.rate.SetScalar(100.0f);
    ps.Play();
    for (int i = 0; i < 20 && ps.updateListIndex >= 0; ++i)
        Frame(0.03f);
    EXPECT_EQ(ps.updateListIndex, -1);
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_EQ(ps.GetParticleCount(), 0u);
}

TEST_F(HookedFixture, ASecondUpdateInOneFrameDoesNotAdvanceTwice)
{
    // A scene load completing between the hooks runs both once more.
    ParticleSystem& ps = MakeSystem();
    ps.Play();
    // The number is kept so that the second update can pass the same one; Frame would take a new
    // number and count as a new frame.
    const int f = ++frame;
    UpdateAllParticleSystemsWith(0.02f, f);
    FinishParticleSystemsFrame();
    const float time = ps.GetState().time;
    UpdateAllParticleSystemsWith(0.02f, f);
    FinishParticleSystemsFrame();
    // Compared exactly: a repeated frame must leave the time untouched, not merely close.
    EXPECT_EQ(ps.GetState().time, time);
    Frame(0.02f);
    EXPECT_GT(ps.GetState().time, time);
}

TEST_F(HookedFixture, SystemsStartedDuringCompletionWaitForTheNextFrame)
{
    // Fill the list to its reserved capacity so the append reallocates it
    // while the completion walks it.
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 32; ++i)
    {
        systems.push_back(&MakeSystem());
        systems.back()->Play();
    }
    // Made but not played, so it is outside the list while the 32 others are prepared.
    ParticleSystem& late = MakeSystem();
    UpdateAllParticleSystemsWith(0.02f, ++frame);
    // Armed after hook 20, so the start falls within the completion walk and not within the
    // preparation.
    gStartDuringCompletion = &late;
    SyncAndUpdateAllParticleSystems();
    EXPECT_EQ(gHandedBounds, 32) << "only the prepared systems are completed";
    // The late system has joined the list, yet its bounds were not handed over, as it had no
    // prepared frame to complete.
    EXPECT_GE(late.updateListIndex, 0);
    FinishParticleSystemsFrame();
    Frame(0.02f);
    // 32 from the first frame, then 33 from the second, which includes the late system.
    EXPECT_EQ(gHandedBounds, 32 + 33);
}

TEST_F(ParticleFixture, RayBudgetIsShared)
{
    // Builds a playing system with world collision and a given number of live particles. They are
    // added directly, so the ray demand is known without running a frame.
    const auto worldCollider = [&](size_t particles, int quality) -> ParticleSystem& {
        ParticleSystem& ps = MakeSystem();
        ps.GetCollisionModule().SetEnabled(true);
        ps.GetCollisionModule().type = kCollisionWorld;
        ps.GetCollisionModule().quality = quality;
        ps.AddParticles(ps.GetParticles(), particles);
        ps.Play();
        return ps;
    };
    ParticleSystem& big = worldCollider(100, 1);
    ParticleSystem& small = worldCollider(10, 1);
    ParticleSystem& full = worldCollider(30, 0);
    // Two systems share the 50 rays, 25 each at first. The small one needs just 10 and returns 15,
    // so the big one gets 25 + 15 = 40 of the 100 it could use. The quality 0 system gets its 30
    // on top.
    DistributeRayBudget(50);
    EXPECT_EQ(big.frameRayBudget, 40) << "25, then the 15 left over";
    EXPECT_EQ(small.frameRayBudget, 10);
    EXPECT_EQ(full.frameRayBudget, 30) << "quality 0 casts one ray per particle outside the budget";

    // The earlier systems leave the list so that they take no share from the next one, which is
    // measured alone.
    big.RemoveFromUpdateList();
    small.RemoveFromUpdateList();
    full.RemoveFromUpdateList();
    ParticleSystem& sparse = worldCollider(20, 2);
    std::vector<int> budgets;
    // No frame runs in this loop, so the turn advances with the calls themselves. The fifth and
    // tenth calls grant 20, one ray per particle and well under the 50 on offer; the others grant
    // none.
    for (int i = 0; i < 10; ++i)
    {
        DistributeRayBudget(50);
        budgets.push_back(sparse.frameRayBudget);
    }
    const std::vector<int> expected = {0, 0, 0, 0, 20, 0, 0, 0, 0, 20};
    EXPECT_EQ(budgets, expected) << "once in five frames";
}

TEST_F(ParticleFixture, SubEmitterChainsThatLeadBackEnd)
{
    ParticleSystem& a = MakeSystem();
    ParticleSystem& b = MakeSystem();
    a.GetInitialModule().startLifetime.SetScalar(2.0f);
    b.GetInitialModule().startLifetime.SetScalar(3.0f);
    a.GetSubModule().SetEnabled(true);
    b.GetSubModule().SetEnabled(true);
    // Builds a loop of references: a leads to b, b leads back to a, and a also names itself. A
    // walk that followed each link would never return.
    a.GetSubModule().subEmitters[0] = PPtr<ParticleSystem>(&b);
    b.GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(&a);
    a.GetSubModule().subEmitters[1] = PPtr<ParticleSystem>(&a); // itself
    // The argument is the system's own lifetime and the chain adds the other's: 2 + 3 = 5 from a,
    // and 3 + 2 = 5 from b.
    EXPECT_FLOAT_EQ(a.LongestSubEmitterChain(2.0f), 5.0f) << "A to B; B back to A is not followed";
    EXPECT_FLOAT_EQ(b.LongestSubEmitterChain(3.0f), 5.0f);
    a.GetMainSettings().looping = true;
    // The full simulation has to end on the same loop too, and it leaves the system paused, not
    // playing.
    a.Simulate(10.0f, true);
    EXPECT_TRUE(a.IsPaused());
}

TEST_F(ParticleFixture, TheCarryContinuesFromTheSkippedSpan)
{
    // A rate that rises over the cycle: the skipped [0, start) and the
    // stepped window emit different fractions.
    ParticleSystem& ps = MakeSystem();
    ParticleSystemMainSettings& s = ps.GetMainSettings();
    s.lengthInSec = 2.0f;
    MinMaxCurve& rate = ps.GetEmissionModule().data.rate;
    const Keyframe ramp[2] = {Keyframe(0, 0, 0, 0), Keyframe(1, 1, 0, 0)};
    rate.maxCurve.Assign(ramp, ramp + 2);
    rate.minMaxState = kMinMaxCurve;
    rate.scalar = 7.3f;
    rate.isOptimizedCurve = rate.BuildCurves();
    ps.GetInitialModule().startLifetime.SetScalar(1.0f);

    const float f = ParticleSystemFixedDeltaTime();
    // Reference for the carry, the fraction of a particle left over between steps. It steps a
    // fresh accumulator through [from, to) at the fixed delta, wrapping the times into the 2
    // second cycle. The 0.0001 keeps rounding from adding a step at the end of the span; the
    // particle counts are not used.
    const auto replay = [&](float from, float to) {
        EmissionAccumulator acc;
        for (float x = from; x + 0.0001f < to; x += f)
        {
            uint64_t total, rateCount;
            ps.GetEmissionModule().ComputeEmission(acc, total, rateCount, Vector3f(0, 0, 0), std::fmod(x, 2.0f),
                                                   std::fmod(x + f, 2.0f), f, 2.0f);
        }
        return acc.carry;
    };
    const float t = 1.5f;
    // Particles live 1 second, so those born before 0.5 are dead at 1.5 and need no stepping. The
    // start is lowered by what is left of 1.5 after whole fixed steps, so that the steps end on
    // the requested time.
    const float start = t - 1.0f - std::fmod(t, f);
    const float skipped = replay(0.0f, start);
    // Both spans have the same length, so a constant rate would give nearly the same carry for
    // either. Without a clear difference the check below would pass even if the carry came from
    // the wrong span.
    ASSERT_GT(std::fabs(skipped - replay(start, 2.0f * start)), 0.01f) << "the two spans must tell apart";
    float span = 0.0f;
    ASSERT_TRUE(ps.ComputeSimulationStart(t, span));
    // The stored carry sits 0.0001 above the replayed one, so the expected value includes that
    // offset.
    EXPECT_NEAR(ps.GetState().emissionAccumulator.carry, skipped + 0.0001f, 1e-4f);
    EXPECT_NEAR(ps.GetState().time, start, 1e-5f);

    // Over several cycles the replay takes one cycle and the rest, with the
    // same carry as stepping every cycle.
    rate.minMaxState = kMinMaxScalar;
    // With a constant rate of 3.3, the replay below steps nearly 14 seconds, about seven cycles of
    // 2, while the system takes the shorter way. Rounding adds up differently on the two paths,
    // hence the wider tolerance of 0.02.
    rate.scalar = 3.3f;
    const float several = 15.0f;
    ASSERT_TRUE(ps.ComputeSimulationStart(several, span));
    const float severalStart = several - 1.0f - std::fmod(several, f);
    EXPECT_NEAR(ps.GetState().emissionAccumulator.carry, replay(0.0f, severalStart) + 0.0001f, 0.02f);
    // A resume after a day ends, with a carry in its range.
    ASSERT_TRUE(ps.ComputeSimulationStart(86400.0f, span));
    // 86400 seconds are 43200 cycles. The carry must stay a fraction from 0 to 1, plus the 0.0001
    // offset.
    EXPECT_GE(ps.GetState().emissionAccumulator.carry, 0.0f);
    EXPECT_LE(ps.GetState().emissionAccumulator.carry, 1.0001f);
}

namespace
{
// Points at a test's local list of objects, and is null when there is nothing to destroy or the
// destruction has begun.
std::vector<Velto::GameObject*>* gToDestroy = nullptr;

// Runs after a message has been heard. It takes the list and clears the global first, so messages
// that arrive during or after the destruction do not destroy the same objects again.
void DestroyTheSystems(Object*)
{
    if (gToDestroy == nullptr)
        return;
    std::vector<Velto::GameObject*>* list = gToDestroy;
    gToDestroy = nullptr;
    for (Velto::GameObject* go : *list)
        DestroyObjectImmediate(go, true);
}
} // namespace

TEST_F(ParticleFixture, ASystemDestroyedByItsCollisionMessageEndsTheWalkCleanly)
{
    // The other side of the hits: a component that hears every message and
    // destroys both colliding systems when it hears the first.
    Velto::GameObject& wall = CreateGameObject("Wall", "Transform", "TestCatchAll", nullptr);
    objects.push_back(&wall);
    Velto::Component* hearer = wall.FindComponentExact(objects_test::kClassTestCatchAll);
    ASSERT_NE(hearer, nullptr);
    std::vector<Velto::GameObject*> doomed;
    for (int i = 0; i < 2; ++i)
    {
        ParticleSystem& ps = MakeSystem();
        ps.GetCollisionModule().SetEnabled(true);
        ps.GetCollisionModule().collisionMessages = true;
        ps.GetParticles().SetCollisionEventsEnabled(true);
        // The hit is written straight into the particle data, so no physics contact is needed; the
        // only field that matters here is the instance ID that leads to the hearer.
        ParticleCollisionEvent hit = {};
        hit.rigidbodyOrColliderInstanceID = hearer->GetInstanceID();
        ps.GetParticles().collisionEvents.Add(hit);
        ps.Play();
        doomed.push_back(&ps.GetGameObject());
        // MakeSystem has registered the object for TearDown, which would otherwise destroy it a
        // second time.
        objects.pop_back(); // the message destroys it
    }
    gToDestroy = &doomed;
    objects_test::gAfterMessage = &DestroyTheSystems;
    objects_test::ReceivedMessages().clear();
    Frame(0.02f);
    // Cleared at once, since the callback is global and would run for messages in later tests.
    objects_test::gAfterMessage = nullptr;
    size_t heard = 0;
    for (const objects_test::Received& r : objects_test::ReceivedMessages())
        heard += r.message == "OnParticleCollision";
    EXPECT_EQ(heard, 1u) << "the second system was gone before its turn";
    // Null proves that the destruction ran; a count of 1 alone would not show that.
    EXPECT_EQ(gToDestroy, nullptr);
}

TEST_F(ParticleFixture, EstimatesOfEmptyOrHugeCurvesStayCounts)
{
    ParticleSystem& ps = MakeSystem();
    MinMaxCurve& lifetime = ps.GetInitialModule().startLifetime;
    lifetime.maxCurve = AnimationCurve(); // no keys: a range of (+inf, -inf)
    lifetime.minMaxState = kMinMaxCurve;
    EXPECT_EQ(ps.EstimateMaxParticles(), 0u);
    lifetime = MinMaxCurve();
    lifetime.SetScalar(100000.0f);
    // 3.0e38 times a life of 100000 is beyond the range of a float, so the product has to be
    // capped before it becomes a 32-bit count.
    ps.GetEmissionModule().data.rate.SetScalar(3.0e38f);
    EXPECT_EQ(ps.EstimateMaxParticles(), 4294967295u) << "the cap, not an undefined conversion";
    // The negative rate must not take anything away, so the 60 comes from the bursts alone. The
    // long lifetime set above puts both of them within one life.
    ps.GetEmissionModule().data.rate.SetScalar(-5.0f);
    ps.GetEmissionModule().data.burstEntries = 2;
    ps.GetEmissionModule().data.burstTime[1] = 1.0f;
    EXPECT_EQ(ps.EstimateMaxParticles(), 60u) << "two bursts within one life";
    ps.Play();
    // Playing must not reserve memory for an estimate without limit; the capacity stays at 1000 or
    // less.
    EXPECT_LE(ps.GetParticles().position.capacity(), 1000u) << "reserved within the budget";
}

TEST_F(ParticleFixture, FramesOnTheJobWorkersMatchTheCallingThread)
{
    // Systems that all use the default gravity share the once-per-process
    // warning from several workers at once.
    ResetParticleGravityWarningForTests();
    // The test creates a queue only when there is none, and later destroys only the one it
    // created, so a queue shared with other tests survives.
    const bool ownQueue = GetWorkerJobQueue() == nullptr;
    std::vector<ParticleSystem*> threaded, inline_;
    for (int i = 0; i < 16; ++i)
        for (std::vector<ParticleSystem*>* set : {&threaded, &inline_})
        {
            // Each pair gets the same seed and settings, so the thread that does the work is the
            // only intended difference.
            ParticleSystem& ps = MakeSystem(500 + uint32_t(i));
            ps.GetInitialModule().gravityModifier = 1.0f;
            ps.GetEmissionModule().data.rate.SetScalar(200.0f);
            ps.GetCollisionModule().SetEnabled(i % 4 == 0); // a group awaited at once
            set->push_back(&ps);
        }
    std::vector<size_t> counts;
    // Plays one set for 10 frames, records its counts, then deactivates it so that it does not run
    // along with the other set.
    const auto run = [&](std::vector<ParticleSystem*>& set) {
        for (ParticleSystem* ps : set)
            ps->Play();
        for (int f = 0; f < 10; ++f)
            Frame(0.02f);
        for (ParticleSystem* ps : set)
            counts.push_back(ps->GetParticleCount());
        for (ParticleSystem* ps : set)
            ps->OnDeactivate();
    };
    // The inline set goes first, before this test creates its queue.
    run(inline_);
    if (ownQueue)
        CreateWorkerJobQueue();
    run(threaded);
    if (ownQueue)
        DestroyWorkerJobQueue();
    ASSERT_EQ(counts.size(), 32u);
    // Entries 0 to 15 hold the inline counts and 16 to 31 the threaded ones, in the same order of
    // seeds. The counts must be equal, not just close.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(counts[16 + i], counts[i]) << i;
    // Rules out a match of empty systems.
    EXPECT_GT(counts[0], 0u);
}

TEST_F(ParticleFixture, ASystemDestroyedWhileItsJobMayRunWaitsForIt)
{
    const bool ownQueue = GetWorkerJobQueue() == nullptr;
    if (ownQueue)
        CreateWorkerJobQueue();
    ParticleSystem& ps = MakeSystem();
    ps.GetEmissionModule().data.rate.SetScalar(5000.0f);
    ps.Play();
    // 5000 per second over 0.1 seconds builds up particles first, so the job queued next has real
    // work to do.
    Frame(0.1f);
    UpdateAllParticleSystemsWith(0.03f, ++frame); // its job is queued and may run
    Velto::GameObject& go = ps.GetGameObject();
    // Taken off the fixture's list before it is destroyed, as TearDown would otherwise touch a
    // dead object.
    objects.erase(std::find(objects.begin(), objects.end(), &go));
    DestroyObjectImmediate(&go, true);
    ASSERT_NE(ParticleUpdateList::Get(), nullptr);
    // The destruction itself must have waited for the job and removed the system; nothing else ran
    // in between.
    EXPECT_FALSE(ParticleUpdateList::Get()->jobsInFlight);
    EXPECT_TRUE(ParticleUpdateList::Get()->systems.empty());
    // Hook 21 still comes after the destruction and has to cope with a list that is now empty.
    FinishParticleSystemsFrame();
    if (ownQueue)
        DestroyWorkerJobQueue();
}
